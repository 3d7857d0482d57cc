// SPDX-License-Identifier: MIT
// One build of the learner's tools for all the tests that copy the checkout: see seeded_copy.h.
#include "seeded_copy.h"

#include "desktop/desktop_daemon.h"
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <utility>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

// Whether this process now has a mount namespace of its own, its mounts kept from the system's.
bool ownMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A learner's command in `dir`, to its end; its verdict on the program is not asked here, only
// that it ran.
void runTool(const std::string& dir, const std::vector<std::string>& command)
{
    Program run(
        {.args = {command.begin() + 1, command.end()}, .executable = dir + "/" + command[0]});
    std::string said;
    // Ample for a first build on two cores.
    while (!run.atEnd(timeout(milliseconds(300000)))) {
        said += run.nextLine() + "\n";
    }
    ExitStatus status = run.wait();
    EXPECT_TRUE(status.exited && (status.code == 0 || status.code == 1))
        << command[0] << ": " << status.describe() << "\n"
        << said << run.errors();
}

// What the tools keep between runs that a test must not find there.
void forgetOutcomes(const std::string& dir)
{
    fs::remove_all(dir + "/build/exercise/results");
    fs::remove_all(dir + "/build/exercise/pictures");
}

} // namespace

std::string seededCopy(const std::string& checkout, const std::string& seed,
                       const std::string& copy)
{
    // A second copy would be mounted over the first, which would then stand for the seed.
    static bool made = false;
    if (std::exchange(made, true)) {
        ADD_FAILURE() << "one seeded copy per test: " << copy << " is a second";
    }
    if (!ownMounts()) {
        mirror(checkout, copy);
        forgetOutcomes(copy);
        return copy;
    }
    fs::create_directories(fs::path(seed).parent_path());
    {
        // One test at a time brings the seed up to date, then copies it as it is. The mark
        // says that its builds are of its files as they are.
        Fd lock(::open((seed + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        EXPECT_TRUE(lock && ::flock(lock.get(), LOCK_EX) == 0) << std::strerror(errno);
        const std::string built = seed + "/build/built-for-tests";
        if (mirror(checkout, seed) || !fs::exists(built)) {
            fs::remove(built);
            runTool(seed, {"tools/run"});
            runTool(seed, {"tools/exercise", "check", "release"});
            forgetOutcomes(seed);
            std::ofstream{built};
        }
        fs::remove_all(copy);
        fs::create_directories(fs::path(copy).parent_path());
        runToEnd({"cp", "-a", seed, copy}, {}, copy + ".copy.log", timeout());
    }
    if (::mount(copy.c_str(), seed.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        ADD_FAILURE() << "mounting " << copy << " over " << seed << ": " << std::strerror(errno);
    }
    return seed;
}
