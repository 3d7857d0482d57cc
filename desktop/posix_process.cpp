// SPDX-License-Identifier: MIT
// Child processes started with posix_spawnp and watched through a pidfd; waitpid reaps them.
#include "posix_process.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <utility>

extern char** environ;

namespace desktop {

std::string ExitStatus::describe() const
{
    if (exited) {
        return "exit status " + std::to_string(code);
    }
    return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) +
           ")";
}

namespace {

// The environment of this process with `changes` applied: NAME=VALUE sets, NAME= removes.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool changed = false;
        for (const auto& c : changes) {
            changed = changed || nameOf(c) == nameOf(entry);
        }
        if (!changed) {
            env.push_back(entry);
        }
    }
    for (const auto& c : changes) {
        if (c.back() != '=') {
            env.push_back(c);
        }
    }
    return env;
}

// The strings as exec wants them: their characters' addresses, then a null pointer. They
// stay valid while the strings live unchanged.
std::vector<char*> execArray(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Owns one of posix_spawn's objects, made by Init and undone by Destroy.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)> class SpawnObject {
  public:
    SpawnObject()
    {
        if (Init(&value_) != 0) {
            throw std::runtime_error("posix_spawn set-up failed");
        }
    }
    ~SpawnObject() { Destroy(&value_); }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;
    T* get() { return &value_; }

  private:
    T value_;
};

using SpawnAttributes =
    SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;
using FileActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                posix_spawn_file_actions_destroy>;

pid_t spawn(const Launch& launch)
{
    FileActions actions;
    if (!launch.fds.count(0)) {
        posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    }
    // Each is given from a copy above all the child's own numbers, which no earlier one can
    // have replaced in the child; the copies close on exec.
    const int highest = launch.fds.empty() ? -1 : launch.fds.rbegin()->first;
    std::vector<Fd> copies;
    for (auto [child, ours] : launch.fds) {
        copies.emplace_back(::fcntl(ours, F_DUPFD_CLOEXEC, highest + 1));
        if (!copies.back()) {
            throw std::runtime_error("cannot pass descriptor " + std::to_string(ours) + " to " +
                                     launch.argv.at(0) + ": " + std::strerror(errno));
        }
        posix_spawn_file_actions_adddup2(actions.get(), copies.back().get(), child);
    }
    if (!launch.directory.empty()) {
        posix_spawn_file_actions_addchdir_np(actions.get(), launch.directory.c_str());
    }
    SpawnAttributes attributes;
    // Every signal at its default and none blocked, whatever this process does with them: the
    // replay tool ignores SIGPIPE, and the program must not inherit that.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(attributes.get(), &all);
    posix_spawnattr_setsigmask(attributes.get(), &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (launch.ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(attributes.get(), 0);
    }
    posix_spawnattr_setflags(attributes.get(), flags);
    std::vector<std::string> args = launch.argv, vars = environmentWith(launch.env);
    auto argv = execArray(args), env = execArray(vars);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, launch.argv.at(0).c_str(), actions.get(), attributes.get(),
                          argv.data(), env.data());
    if (rc != 0) {
        throw std::system_error(rc, std::generic_category(), "cannot start " + launch.argv[0]);
    }
    return pid;
}

} // namespace

Process::Process(const Launch& launch) : pid_(spawn(launch)), ownGroup_(launch.ownGroup)
{
    pidfd_ = Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    if (!pidfd_) {
        int error = errno;
        // Without a pidfd it cannot be watched: it is ended now. A killed process ends at once.
        ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("pidfd_open for " + launch.argv[0] +
                                 " failed: " + std::strerror(error));
    }
}

Process::~Process()
{
    stop();
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), ownGroup_(other.ownGroup_),
      pidfd_(std::move(other.pidfd_)), status_(std::exchange(other.status_, std::nullopt))
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        ownGroup_ = other.ownGroup_;
        pidfd_ = std::move(other.pidfd_);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

bool Process::reap()
{
    int raw = 0;
    if (status_ || ::waitpid(pid_, &raw, WNOHANG) != pid_) {
        return status_.has_value();
    }
    ExitStatus s;
    s.exited = WIFEXITED(raw);
    s.code = s.exited ? WEXITSTATUS(raw) : 0;
    s.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    status_ = s;
    return true;
}

bool Process::running()
{
    return pid_ > 0 && !reap();
}

std::optional<ExitStatus> Process::wait(milliseconds limit)
{
    auto deadline = Clock::now() + limit;
    while (running()) {
        if (!waitReadable(pidfd_.get(), deadline)) {
            return std::nullopt;
        }
    }
    return status_;
}

void Process::interrupt() const
{
    signal(SIGINT);
}

void Process::signal(int number) const
{
    // A group outlives its leader while anything it started runs; a process that has been
    // reaped has no number any more, and its pidfd refuses the signal.
    if (ownGroup_) {
        ::kill(-pid_, number);
    } else {
        ::syscall(SYS_pidfd_send_signal, pidfd_.get(), number, nullptr, 0);
    }
}

void Process::stop(milliseconds grace)
{
    if (pid_ <= 0) {
        return;
    }
    if (running()) {
        signal(SIGTERM);
        try {
            wait(grace);
        } catch (const Interrupted&) {
            // Asked to end while ending it: no more grace.
        }
    }
    kill();
}

void Process::kill()
{
    if (pid_ <= 0) {
        return;
    }
    signal(SIGKILL);
    // A killed process ends at once unless the kernel holds it up: then it is left unreaped
    // rather than waited for without end.
    try {
        wait(timeout());
    } catch (const Interrupted&) {
    }
    pid_ = -1;
}

} // namespace desktop
