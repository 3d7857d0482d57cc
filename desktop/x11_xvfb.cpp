// SPDX-License-Identifier: MIT
// Starts Xvfb with -displayfd, so that the server itself picks a free display and says which
// one only when it is ready to accept clients: parallel test processes never collide.
#include "x11_xvfb.h"

#include "posix_fd.h"

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace desktop {

Xvfb::Xvfb(bool inPrivateNamespaces, bool ownGroup)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    Fd readEnd(fds[0]), writeEnd(fds[1]);

    // Its messages are kept, to be shown only if it fails to start.
    Fd log = unlinkedFile();

    // No key repeat (-r): on a loaded machine a key's release can come past the repeat delay
    // after its press, and each repeat would write the key's lines again.
    std::vector<std::string> args = {"Xvfb",        "-displayfd", "3",   "-screen",  "0",
                                     "1024x768x24", "-nolisten",  "tcp", "-noreset", "-r"};
    if (inPrivateNamespaces) {
        args.push_back("-nolock");
    } else {
        // Nor a socket in the shared /tmp/.X11-unix, which a server that is killed leaves
        // behind: clients connect through its abstract socket, which goes with it.
        args.insert(args.end(), {"-nolisten", "unix"});
    }
    try {
        // The server is not ours to instrument: a sanitizer run's preloads stay out of it.
        process_ = Process({.argv = args,
                            .env = {"LD_PRELOAD="},
                            .fds = {{1, log.get()}, {2, log.get()}, {3, writeEnd.get()}},
                            .ownGroup = ownGroup});
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::no_such_file_or_directory) {
            throw;
        }
        throw std::runtime_error(std::string(e.what()) + " (is the xvfb package installed?)");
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
    process_.kill();
}

Xvfb& server()
{
    static Xvfb instance;
    return instance;
}

} // namespace desktop
