// SPDX-License-Identifier: MIT
// POSIX layer: file descriptors, an owner that closes them, timed waits until they
// are readable, and whole-file reads.
#pragma once

#include "posix_timeout.h"

#include <exception>
#include <string>
#include <unistd.h>
#include <utility>

namespace desktop {

// Owns one file descriptor; closes it on destruction.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// A wait ended by SIGINT, SIGTERM or SIGHUP (see stopOnSignals). Not a runtime_error: the
// code that tries again after one of those must not try again after this.
struct Interrupted : std::exception {
    explicit Interrupted(int signal) : signal(signal) {}
    const char* what() const noexcept override { return "interrupted"; }
    int signal;
};

// For a tool: from now on the first SIGINT, SIGTERM or SIGHUP ends the wait in progress, or
// the next one, with Interrupted, so that the tool unwinds and its owners stop what it started;
// a second one ends the process at once.
void stopOnSignals();

// Waits until fd is readable or the deadline passes; true if readable (or at end of file).
bool waitReadable(int fd, Clock::time_point deadline);
// The same for the first of two descriptors: 0 or 1 for the one that is readable, -1 if none
// is by the deadline.
int waitEitherReadable(int first, int second, Clock::time_point deadline);

// The whole content of a regular file, read from its start whatever the fd's offset.
std::string readAll(int fd);
// The whole content of the file at `path`, or "" if it cannot be read.
std::string readFile(const std::string& path);
// `path` opened with `flags` and close-on-exec (a file it makes has mode 0644); throws if it
// cannot be opened.
Fd openFile(const std::string& path, int flags);
// A new temporary file that has no name, open for reading and writing: what a child writes to
// it cannot block the child, and it is gone with its last descriptor.
Fd unlinkedFile();

} // namespace desktop
