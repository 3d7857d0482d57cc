// Background processes: started with posix_spawnp, watched through a pidfd.
#include "daemon.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>

// Starts processes with their output appended to a log and waits for them through a pidfd, which
// polls as readable once the process ends. Daemon and runToEnd share spawn(), which builds the
// child's environment and argument arrays; Daemon keeps its process until destruction, while
// runToEnd blocks and turns a timeout or failure into an exception.
extern char** environ;

namespace desktop {

std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    // The name keeps its "=", so a change to PATH= leaves PATHEXT= alone.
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
        // NAME= has already dropped the inherited entry above; adding nothing leaves the variable
        // unset, not empty.
        if (c.back() != '=') {
            env.push_back(c);
        }
    }
    return env;
}

std::vector<char*> execArray(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& logPath, bool ownGroup = false)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        // Group 0 means the child's own pid becomes its group id, which lets ~Daemon signal the
        // whole group as -pid_.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Must follow the open of 1, so that both streams share one log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // execArray needs writable strings, and these copies must outlive the spawn call that reads
    // their addresses.
    std::vector<std::string> args = argv, vars = environmentWith(env);
    auto a = execArray(args), e = execArray(vars);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, a[0], &actions, &attributes, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    return pid;
}

} // namespace

Daemon::Daemon(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPath)
    : name_(argv.at(0)), logPath_(logPath)
{
    pid_ = spawn(argv, env, logPath, true);
    pidfd_ = Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
}

bool Daemon::running()
{
    // A child can be reaped only once, so ended_ remembers it: a second waitpid would fail and
    // look like a process still running.
    if (!ended_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ended_ = true;
    }
    return !ended_;
}

Daemon::~Daemon()
{
    // It leads a process group of its own, with whatever it started (a compositor's Xwayland,
    // a bus): all of it is asked to end, and what is left then is killed.
    if (running()) {
        ::kill(-pid_, SIGTERM);
        waitReadable(pidfd_.get(), Clock::now() + timeout(milliseconds(5000)));
    }
    ::kill(-pid_, SIGKILL);
    // Reaps the leader, if running() has not already done so, to leave no zombie.
    if (running()) {
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string Daemon::log() const
{
    return readFile(logPath_);
}

void runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& logPath, milliseconds wait)
{
    pid_t pid = spawn(argv, env, logPath);
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!waitReadable(pidfd.get(), Clock::now() + wait)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error(argv[0] + " did not finish in time");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit code exists only after a normal exit; death by a signal counts as failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed:\n" + readFile(logPath));
    }
}

} // namespace desktop
