// Starts Xvfb with -displayfd, so that the server itself picks a free display and says which
// one only when it is ready to accept clients: parallel test processes never collide.
#include "xvfb.h"

#include "daemon.h"
#include "fd.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace desktop {

Xvfb::Xvfb(bool inPrivateNamespaces)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    Fd readEnd(fds[0]), writeEnd(fds[1]);

    // Its messages are kept, to be shown only if it fails to start.
    Fd log = unlinkedFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the write end as fd 3, without close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, log.get(), 2);
    std::vector<std::string> args = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp", "-noreset"};
    if (inPrivateNamespaces) {
        args.push_back("-nolock");
    } else {
        // Nor a socket in the shared /tmp/.X11-unix, which a server that is killed leaves
        // behind: clients connect through its abstract socket, which goes with it.
        args.insert(args.end(), {"-nolisten", "unix"});
    }
    // The server is not ours to instrument: a sanitizer run's preloads stay out of it.
    std::vector<std::string> vars = environmentWith({"LD_PRELOAD="});
    auto argv = execArray(args), env = execArray(vars);
    int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start Xvfb (is the xvfb package installed?)");
    }
    writeEnd.reset();

    // The server writes its display number and a newline once it listens.
    std::string number;
    auto deadline = Clock::now() + timeout();
    while (number.empty() || number.back() != '\n') {
        char buf[32];
        ssize_t n = -1;
        if (waitReadable(readEnd.get(), deadline)) {
            n = ::read(readEnd.get(), buf, sizeof buf);
        }
        if (n <= 0) {
            kill();
            throw std::runtime_error("Xvfb did not report a display number:\n" +
                                     readAll(log.get()));
        }
        number.append(buf, static_cast<size_t>(n));
    }
    number.pop_back();
    name_ = ":" + number;
}

void Xvfb::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

Xvfb::~Xvfb()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

Xvfb& server()
{
    static Xvfb instance;
    return instance;
}

} // namespace desktop
