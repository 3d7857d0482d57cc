// SPDX-License-Identifier: MIT
// The desktops' private namespaces where "/" is no mount point, as in a chroot: they are made
// all the same, every mount in them is private, and nothing mounted for them shows in the
// namespace the chroot is in, even when the mount that holds the chroot is shared, as "/" is
// under systemd.
#include "desktop/posix_fd.h"
#include "desktop/posix_namespaces.h"
#include "desktop/posix_scratch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace desktop;

namespace {

// Owns a pipe that a child process reports one message on, ended by a null character.
struct Pipe {
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        in = Fd(fds[0]);
        out = Fd(fds[1]);
    }
    void send(const std::string& text) { (void)!::write(out.get(), text.c_str(), text.size() + 1); }
    // The message; what came of it if it did not come whole in time.
    std::string receive()
    {
        auto deadline = Clock::now() + timeout();
        std::string text;
        char c = 0;
        while (waitReadable(in.get(), deadline) && ::read(in.get(), &c, 1) == 1 && c != '\0') {
            text += c;
        }
        return text;
    }
    Fd in, out;
};

// Owns a forked child that runs `body` and ends with its result; killed if still running.
template <typename Body> struct Child {
    explicit Child(Body body) : pid(::fork())
    {
        if (pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid == 0) {
            ::_exit(body());
        }
    }
    ~Child()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid;
};

// A process in the chroot makes the desktops' namespaces, checks them and stays in them.
int enterInChroot(const std::string& root, Pipe& report)
{
    if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0) {
        report.send(std::string("chroot: ") + std::strerror(errno));
        return 1;
    }
    try {
        enterPrivateNamespaces();
    } catch (const std::exception& e) {
        report.send(e.what());
        return 1;
    }
    std::string mounts = readFile("/proc/self/mountinfo");
    report.send(mounts.find("shared:") == std::string::npos ? "entered"
                                                            : "a mount is shared:\n" + mounts);
    for (;;) {
        ::pause();
    }
}

const std::string notHere = "this test's own namespace cannot be made private: it is in a chroot";

// In a mount namespace of its own, so that nothing here reaches this machine's: a shared tmpfs
// holding a chroot whose "/" is a plain directory, with /proc and /tmp. Once a process in the
// chroot has made the desktops' namespaces, this namespace's mounts must be what they were.
int chrootCase(const std::string& scratch, Pipe& report)
{
    std::string outer = scratch + "/outer", root = outer + "/root";
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        report.send(errno == EINVAL ? notHere
                                    : std::string("cannot make a private namespace (as root?): ") +
                                          std::strerror(errno));
        return 1;
    }
    if (::mkdir(outer.c_str(), 0755) != 0 ||
        ::mount("tmpfs", outer.c_str(), "tmpfs", 0, nullptr) != 0 ||
        ::mount(nullptr, outer.c_str(), nullptr, MS_SHARED, nullptr) != 0 ||
        ::mkdir(root.c_str(), 0755) != 0 || ::mkdir((root + "/proc").c_str(), 0755) != 0 ||
        ::mkdir((root + "/tmp").c_str(), 01777) != 0 ||
        ::mount("/proc", (root + "/proc").c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        report.send(std::string("cannot make the chroot: ") + std::strerror(errno));
        return 1;
    }
    std::string before = readFile("/proc/self/mountinfo");
    std::string result;
    {
        Pipe inside;
        Child desk([&] { return enterInChroot(root, inside); });
        result = inside.receive();
        std::string after = readFile("/proc/self/mountinfo");
        if (result == "entered" && after != before) {
            result = "mounts changed:\nbefore:\n" + before + "after:\n" + after;
        }
        // Ended before the report: the test kills this process once it has the report, and
        // the child, left behind, would hold the test's output open.
    }
    report.send(result);
    return 0;
}

} // namespace

TEST(Namespaces, AreMadeInAChrootWithoutLeakingAMount)
{
    ScratchDirectory scratch;
    Pipe report;
    Child setup([&] { return chrootCase(scratch.path(), report); });
    std::string result = report.receive();
    if (result == notHere) {
        GTEST_SKIP() << result;
    }
    EXPECT_EQ(result, "entered");
}
