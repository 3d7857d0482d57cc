// SPDX-License-Identifier: MIT
// A background process of a desktop: a window manager, a compositor, a bus.
#pragma once

#include "posix_process.h"

#include <string>
#include <vector>

namespace desktop {

// Owns one background process and the processes it starts, its output in a log file; on
// destruction they are stopped together (see Process).
class Daemon {
  public:
    // Runs argv[0], found on PATH, with `env` added to this process's environment (an entry
    // NAME= removes NAME). Throws if it cannot be started.
    Daemon(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& logPath);
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool running() { return process_.running(); }
    // Readable once the process has ended.
    int endedFd() const { return process_.endedFd(); }
    // What it has written so far, for failure messages.
    std::string log() const;
    const std::string& name() const { return name_; }

  private:
    std::string name_, logPath_;
    Process process_;
};

// Runs a command to its end, its output in `logPath`; throws unless it exits 0 in time.
void runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& logPath, milliseconds wait);

} // namespace desktop
