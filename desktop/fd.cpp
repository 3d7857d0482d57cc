// Timed waits, opens and whole-file reads on plain file descriptors.
#include "fd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>

namespace desktop {

// Timed waits loop on poll until a descriptor reports an event or the deadline passes.
// waitReadable is the same wait with -1 as the second descriptor, which leaves that one out of the
// poll. Whole-file reads go through readAll, and opened files come back as an owning Fd.
int waitEitherReadable(int first, int second, Clock::time_point deadline)
{
    for (;;) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left < 0) {
            return -1;
        }
        pollfd p[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
        // The cast drops part of a millisecond, so one is added: with 0.4 ms left, poll sleeps 1
        // ms instead of spinning on a zero timeout.
        int n = ::poll(p, second >= 0 ? 2 : 1, static_cast<int>(left) + 1);
        if (n > 0) {
            return p[0].revents ? 0 : 1;
        }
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
    // A read error ends the loop as end of file does, keeping what was read so far.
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
    // The duplicate keeps the nameless file alive when fclose closes the stream's own descriptor.
    Fd fd(::dup(fileno(file)));
    std::fclose(file);
    return fd;
}

} // namespace desktop
