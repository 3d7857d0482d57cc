// SPDX-License-Identifier: MIT
// Timed waits, opens and whole-file reads on plain file descriptors.
#include "posix_fd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>

namespace desktop {

namespace {

// The handler writes the signal's number here; the waits read it (the self-pipe trick).
int signalled[2] = {-1, -1};

void onSignal(int number)
{
    // A handler may only make async-signal-safe calls, such as write; the pipe is non-blocking, so
    // a full one cannot hang it.
    unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t n = ::write(signalled[1], &byte, 1);
}

} // namespace

void stopOnSignals()
{
    if (signalled[0] >= 0) {
        return;
    }
    if (::pipe2(signalled, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("pipe failed");
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    // Delivery restores the signal's default action, so the same signal again ends the process.
    action.sa_flags = SA_RESETHAND;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
}

int waitEitherReadable(int first, int second, Clock::time_point deadline)
{
    for (;;) {
        // The cast drops fractions and poll gets one more: 5.7 ms left gives 5, then a wait of 6,
        // so it neither wakes early nor spins on zero timeouts.
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left < 0) {
            return -1;
        }
        // poll skips negative descriptors: waitReadable's -1, and signalled[0] until stopOnSignals
        // has made the pipe.
        pollfd p[3] = {{first, POLLIN, 0}, {second, POLLIN, 0}, {signalled[0], POLLIN, 0}};
        int n = ::poll(p, 3, static_cast<int>(left) + 1);
        unsigned char number = 0;
        // Checked first, so a signal wins over ready data; reading its byte keeps the next wait
        // from throwing for it again.
        if (n > 0 && p[2].revents && ::read(signalled[0], &number, 1) == 1) {
            throw Interrupted(number);
        }
        if (n > 0) {
            return p[0].revents ? 0 : 1;
        }
        // After EINTR the loop recomputes the time left, and the next poll sees the handler's
        // byte.
        if (n < 0 && errno != EINTR) {
            throw std::runtime_error("poll failed");
        }
    }
}

bool waitReadable(int fd, Clock::time_point deadline)
{
    return waitEitherReadable(fd, -1, deadline) == 0;
}

std::string readAll(int fd)
{
    std::string text;
    char buf[4096];
    off_t offset = 0;
    // pread leaves the descriptor's own offset alone, which a writer sharing it would otherwise
    // find moved.
    for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, offset)) > 0; offset += n) {
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

std::string readFile(const std::string& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd ? readAll(fd.get()) : "";
}

Fd openFile(const std::string& path, int flags)
{
    Fd fd(::open(path.c_str(), flags | O_CLOEXEC, 0644));
    if (!fd) {
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    return fd;
}

Fd unlinkedFile()
{
    FILE* file = std::tmpfile();
    if (!file) {
        throw std::runtime_error("tmpfile failed");
    }
    // fclose closes the stream's own descriptor; the duplicate keeps the nameless file alive.
    Fd fd(::dup(fileno(file)));
    std::fclose(file);
    return fd;
}

} // namespace desktop
