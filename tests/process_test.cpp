// SPDX-License-Identifier: MIT
// How the desktop driver's child processes end: asked first, killed when they do not listen,
// with what they started when they lead a group, and never waited for without a limit.
#include "desktop/posix_process.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>

using namespace desktop;

namespace {

// A shell command as a child, its standard output on a pipe that this test reads.
struct Shell {
    explicit Shell(const std::string& command, bool ownGroup = false)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        out = Fd(fds[0]);
        Fd writeEnd(fds[1]);
        // The shell is not ours to instrument: a sanitizer run's preloads stay out of it.
        process = Process({.argv = {"sh", "-c", command},
                           .env = {"LD_PRELOAD="},
                           .fds = {{1, writeEnd.get()}},
                           .ownGroup = ownGroup});
    }
    // The next line it writes; throws if none comes in time.
    std::string line()
    {
        auto deadline = Clock::now() + timeout();
        std::string text;
        char c = 0;
        while (waitReadable(out.get(), deadline) && ::read(out.get(), &c, 1) == 1) {
            if (c == '\n') {
                return text;
            }
            text += c;
        }
        throw std::runtime_error("no line from the child; so far: \"" + text + "\"");
    }
    Fd out;
    Process process;
};

// Readable once the process `pid` has ended, whoever its parent is.
Fd watch(pid_t pid)
{
    Fd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!fd) {
        throw std::runtime_error("pidfd_open failed");
    }
    return fd;
}

bool endsBy(const Fd& watched, Clock::time_point deadline)
{
    return waitReadable(watched.get(), deadline);
}

} // namespace

TEST(Process, OneThatListensEndsWhenAsked)
{
    Shell child("echo ready; exec sleep 600");
    ASSERT_EQ(child.line(), "ready");
    Fd leader = watch(child.process.pid());
    child.process.stop();
    std::optional<ExitStatus> status = child.process.wait(milliseconds(0));
    ASSERT_TRUE(status);
    EXPECT_TRUE(!status->exited && status->signal == SIGTERM) << status->describe();
    EXPECT_TRUE(endsBy(leader, Clock::now()));
    EXPECT_FALSE(child.process.running());
}

TEST(Process, OneThatIgnoresTheRequestIsKilledOnceTheGraceIsOver)
{
    Shell child("trap '' TERM; echo ready; exec sleep 600");
    ASSERT_EQ(child.line(), "ready");
    const auto start = Clock::now();
    child.process.stop(milliseconds(200));
    EXPECT_GE(Clock::now() - start, milliseconds(200));
    EXPECT_LT(Clock::now() - start, milliseconds(200) + timeout());
    std::optional<ExitStatus> status = child.process.wait(milliseconds(0));
    ASSERT_TRUE(status);
    EXPECT_TRUE(!status->exited && status->signal == SIGKILL) << status->describe();
}

TEST(Process, AGroupEndsWithWhatItStartedEvenWhatIgnoresTheRequest)
{
    // The leader ends when asked; what it starts in the background ignores the request, and
    // says its number once it does.
    Shell child("(trap '' TERM; exec sh -c 'echo $$; exec sleep 600') & wait", true);
    Fd started = watch(std::stoi(child.line()));
    ASSERT_FALSE(endsBy(started, Clock::now()));
    child.process.stop(milliseconds(200));
    EXPECT_TRUE(endsBy(started, Clock::now() + timeout()));
}

TEST(Process, KillEndsItAtOnce)
{
    Shell child("echo ready; exec sleep 600");
    ASSERT_EQ(child.line(), "ready");
    child.process.kill();
    std::optional<ExitStatus> status = child.process.wait(milliseconds(0));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGKILL) << status->describe();
}

TEST(Process, AProgramThatCannotBeStartedSaysWhich)
{
    try {
        Process({.argv = {"/nonexistent/glut-events"}});
        FAIL() << "it started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/glut-events"), std::string::npos)
            << e.what();
    }
}
