// The namespaces are entered by the process itself, so that the X servers it starts, the
// program it drives and its own X connections all live in the same private world.
#include "namespaces.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace desktop {

namespace {

[[noreturn]] void refused(const std::string& what)
{
    throw std::runtime_error("cannot make private namespaces for a desktop: " + what + ": " +
                             std::strerror(errno) +
                             (::geteuid() != 0 ? " (desktops need root: run as root)" : ""));
}

// The first child in a new process-id namespace is its init: when it dies, the kernel kills
// every other process in the namespace. It dies with this process, and reaps orphans.
[[noreturn]] void beInit()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // It must not hold the test's output open: whoever reads that waits for its end.
    int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++) {
        ::dup2(null, fd);
    }
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        int signal = 0;
        sigwait(&all, &signal);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

} // namespace

void enterPrivateNamespaces()
{
    static bool entered = false;
    if (entered) {
        return;
    }
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID) != 0) {
        refused("unshare");
    }
    // Mounts made here must not leak back to the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        refused("making / private");
    }
    ::mkdir("/tmp/.X11-unix", 01777);
    if (::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        refused("mounting a private /tmp/.X11-unix");
    }
    // An X server run by root compiles its keymap into /var/lib/xkb/server-N.xkm, N its
    // display number, which another namespace's server may be using at the same moment.
    if (::access("/var/lib/xkb", F_OK) == 0 &&
        ::mount("tmpfs", "/var/lib/xkb", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        refused("mounting a private /var/lib/xkb");
    }
    pid_t init = ::fork();
    if (init < 0) {
        refused("fork");
    }
    if (init == 0) {
        beInit();
    }
    entered = true;
}

} // namespace desktop
