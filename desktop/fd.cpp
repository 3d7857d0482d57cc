// Timed waits and whole-file reads on plain file descriptors.
#include "fd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>

namespace desktop {

milliseconds timeout(milliseconds base)
{
    const char* scale = std::getenv("GLUT_EVENTS_TIMEOUT_SCALE");
    const double factor = scale ? std::atof(scale) : 1.0;
    return milliseconds(
        static_cast<long>(static_cast<double>(base.count()) * (factor > 0 ? factor : 1.0)));
}

int waitEitherReadable(int first, int second, Clock::time_point deadline)
{
    for (;;) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left < 0) {
            return -1;
        }
        pollfd p[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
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

Fd unlinkedFile()
{
    FILE* file = std::tmpfile();
    if (!file) {
        throw std::runtime_error("tmpfile failed");
    }
    Fd fd(::dup(fileno(file)));
    std::fclose(file);
    return fd;
}

ScratchDirectory::ScratchDirectory()
{
    char name[] = "/tmp/glut-events-XXXXXX";
    if (!::mkdtemp(name)) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = name;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::file(const std::string& name, const std::string& content) const
{
    std::string path = path_ + "/" + name;
    if (!content.empty()) {
        std::ofstream(path) << content;
    }
    return path;
}

} // namespace desktop
