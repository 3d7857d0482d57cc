// SPDX-License-Identifier: MIT
// POSIX layer: child processes, each started from a small description, watched
// through a pidfd, and stopped one way, with every wait bounded.
#pragma once

#include "posix_fd.h"
#include "posix_timeout.h"

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace desktop {

// How a child process ended.
struct ExitStatus {
    bool exited = false; // true: code is valid; false: killed by signal
    int code = 0;
    int signal = 0;
    std::string describe() const;
};

// What a child process is started from.
struct Launch {
    // The command; argv[0] is looked up on PATH unless it is a path.
    std::vector<std::string> argv;
    // Changes to this process's environment: NAME=VALUE sets NAME, NAME= removes it.
    std::vector<std::string> env = {};
    // The child's descriptors, each given one of this process's: {1, log.get()} sends its
    // standard output to log. Its standard input, unless given here, is /dev/null. Other
    // descriptors are inherited, but for those that close on exec.
    std::map<int, int> fds = {};
    // It leads a process group of its own, which is stopped with it: what it starts, too.
    bool ownGroup = false;
    // Its working directory; empty: this process's.
    std::string directory = {};
};

// Owns one child process. On destruction (or stop()) it is asked to end with SIGTERM, killed
// with SIGKILL if it has not ended in time, and reaped.
class Process {
  public:
    // No process: nothing to stop.
    Process() = default;
    // Starts one; throws with the reason if it cannot.
    explicit Process(const Launch& launch);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;

    // False once it has ended (it is reaped then) or been stopped.
    bool running();
    // How it ended, once it has by the deadline; nullopt if it still runs then.
    std::optional<ExitStatus> wait(milliseconds limit);
    // Readable once it has ended.
    int endedFd() const { return pidfd_.get(); }
    // Its number, for reading its entries in /proc while it runs.
    pid_t pid() const { return pid_; }

    // Asks it (with its group, if it leads one) to end, and kills what is left after `grace`.
    void stop(milliseconds grace = timeout(milliseconds(5000)));
    // Kills it (with its group) at once, as a crash would end it.
    void kill();
    // Ctrl+C in a terminal: SIGINT to it, and to its group if it leads one.
    void interrupt() const;

  private:
    void signal(int number) const;
    bool reap();

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    Fd pidfd_;
    std::optional<ExitStatus> status_;
};

} // namespace desktop
