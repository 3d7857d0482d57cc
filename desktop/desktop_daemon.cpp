// SPDX-License-Identifier: MIT
// Commands whose output goes to a log: those that run beside a desktop, and those run to their
// end.
#include "desktop_daemon.h"

#include <fcntl.h>
#include <stdexcept>

namespace desktop {

namespace {

Process startLogged(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& logPath, bool ownGroup)
{
    Fd log = openFile(logPath, O_WRONLY | O_CREAT | O_APPEND);
    return Process(
        {.argv = argv, .env = env, .fds = {{1, log.get()}, {2, log.get()}}, .ownGroup = ownGroup});
}

} // namespace

// It leads a process group of its own, with whatever it starts (a compositor's Xwayland, a
// bus): all of it is stopped with it.
Daemon::Daemon(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPath)
    : name_(argv.at(0)), logPath_(logPath), process_(startLogged(argv, env, logPath, true))
{
}

std::string Daemon::log() const
{
    return readFile(logPath_);
}

void runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& logPath, milliseconds wait)
{
    Process process = startLogged(argv, env, logPath, false);
    std::optional<ExitStatus> status = process.wait(wait);
    if (!status) {
        throw std::runtime_error(argv.at(0) + " did not finish in time");
    }
    if (!status->exited || status->code != 0) {
        throw std::runtime_error(argv[0] + " failed:\n" + readFile(logPath));
    }
}

} // namespace desktop
