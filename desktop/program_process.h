// SPDX-License-Identifier: MIT
// The program under test, run as a child process with its trace on a pipe.
#pragma once

#include "posix_fd.h"
#include "posix_process.h"
#include "posix_timeout.h"

#include <optional>
#include <string>
#include <vector>

namespace desktop {

// Owns one running glut-events process (or another program run the same way); stops it on
// destruction if it is still running (see Process).
class Program {
  public:
    struct Options {
        std::vector<std::string> args = {};
        // DISPLAY for the child; nullopt leaves DISPLAY out of its environment.
        std::optional<std::string> display = {};
        // Empty: standard output on a pipe that this object reads. Else a file to write to.
        std::string stdoutPath = {};
        // Extra NAME=VALUE entries for the child's environment.
        std::vector<std::string> env = {};
        // Run through this command and its arguments (a wrapper such as valgrind).
        std::vector<std::string> wrapper = {};
        // The program to run: a build of glut-events (the Windows one runs under Wine), or
        // another program run the same way (a benchmark's baseline, the replay tool).
        std::string executable = {};
        // It leads a process group of its own, as a command started from a shell does.
        bool ownGroup = false;
        // Its working directory; empty: this process's.
        std::string directory = {};
    };

    // Throws if it cannot be started, or if no executable is named.
    explicit Program(Options options);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The next trace line, without its newline (CR LF for the Windows build); throws if none
    // comes in time.
    std::string nextLine(milliseconds wait = timeout());
    // Reads lines until one equals `line`; returns those before it. Throws if it never comes.
    std::vector<std::string> linesUntil(const std::string& line, milliseconds wait = timeout());
    // Reads lines until one begins with `prefix`; returns them all, that one last.
    std::vector<std::string> linesThrough(const std::string& prefix, milliseconds wait = timeout());
    // The next n lines other than "display() called...". Throws if they do not all come.
    std::vector<std::string> traced(size_t n, milliseconds wait = timeout());
    // True once standard output has been closed and every line read.
    bool atEnd(milliseconds wait = timeout());
    // The next line or, where the output ended without a newline, the text it ended with;
    // nullopt once it has ended and all is read. Throws if nothing comes by the deadline.
    std::optional<std::string> nextLineOrEnd(Clock::time_point deadline);
    // The lines that have come so far, read without waiting (and, once the output has ended,
    // the text it ended with).
    std::vector<std::string> linesReady();
    // Every line read so far.
    const std::vector<std::string>& trace() const { return trace_; }

    // Waits for the process to end; throws if it does not end in time.
    ExitStatus wait(milliseconds wait = timeout());
    bool running();
    pid_t pid() const { return process_.pid(); }
    // Readable once the process has ended.
    int endedFd() const { return process_.endedFd(); }
    // Ctrl+C: SIGINT to it and, with ownGroup, to everything it started.
    void interrupt() const { process_.interrupt(); }
    // Resident memory of the running process and its peak so far, from /proc.
    long residentKiB() const;
    long peakResidentKiB() const;
    // CPU time, user and system, that the process has used so far.
    std::chrono::microseconds cpuTime() const;
    // True while the process is blocked writing to its standard output.
    bool blockedWritingStdout() const;
    // Waits until the program sleeps waiting for X events, and returns the lines it wrote
    // meanwhile; throws if it does not in time. A line proves that the events before it were
    // handled, not that their redraw is done: the toolkit redraws once it has handled every
    // pending event, and events sent after that line may join them. Asleep, it has drawn.
    // The Windows build sleeps elsewhere, in Wine: for it, the lines read so far alone.
    std::vector<std::string> settle(milliseconds wait = timeout());
    // linesUntil(line), then settle(): everything before `line` and what came after it.
    std::vector<std::string> linesUntilSettled(const std::string& line,
                                               milliseconds wait = timeout());
    // Everything the process wrote to standard error so far.
    std::string errors() const;

    // The trace so far, for failure messages.
    std::string traceText() const;

  private:
    bool fill(Clock::time_point deadline);
    // nextLine() by a deadline; a failure names `context`.
    std::string nextLineBy(Clock::time_point deadline, const std::string& context);

    Fd out_;
    Fd err_;
    std::string pending_;
    bool eof_ = false;
    bool windows_ = false;
    std::vector<std::string> trace_;
    Process process_;
};

// Lines other than "display() called...": what is left of a trace once redraws are set aside.
std::vector<std::string> withoutRedraws(const std::vector<std::string>& lines);

} // namespace desktop
