// A background process of a desktop: a window manager, a compositor, a bus.
#pragma once

#include "fd.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace desktop {

// Owns one background process and the processes it starts, its output in a log file; on
// destruction asks them to end (SIGTERM), and kills what has not ended in time.
class Daemon {
  public:
    // Runs argv[0], found on PATH, with `env` added to this process's environment (an entry
    // NAME= removes NAME). Throws if it cannot be started.
    Daemon(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& logPath);
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool running();
    // Readable once the process has ended.
    int endedFd() const { return pidfd_.get(); }
    // What it has written so far, for failure messages.
    std::string log() const;
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    Fd pidfd_;
    std::string name_, logPath_;
};

// The environment of this process with `changes` applied: NAME=VALUE sets, NAME= removes.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes);

// The strings as exec wants them: their characters' addresses, then a null pointer. They
// stay valid while the strings live unchanged.
std::vector<char*> execArray(std::vector<std::string>& strings);

// Runs a command to its end, its output in `logPath`; throws unless it exits 0 in time.
void runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& logPath, milliseconds wait);

} // namespace desktop
