// SPDX-License-Identifier: MIT
// The namespaces are entered by the process itself, so that the X servers it starts, the
// program it drives and its own X connections all live in the same private world.
#include "posix_namespaces.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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
    // It must not hold the test's output open: whoever reads that waits for its end. A chroot
    // may have no /dev/null: the descriptors are then closed.
    int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++) {
        if (null >= 0) {
            ::dup2(null, fd);
        } else {
            ::close(fd);
        }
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

// In a chroot "/" may be a plain directory, inside a mount whose root lies outside the chroot:
// that mount cannot be named, so it cannot be made private, and it may be shared with the
// system (as "/" is under systemd). A mount made on it, "/" bound onto itself included, would
// show outside. So "/" is bound, with everything below it, onto /proc: a mount that can be
// named and is made private first, so that this mount stays here. The copy is made private
// in turn, then becomes the root, with the same files and the same working directory.
void rootInPrivateMount()
{
    std::string cwd = std::filesystem::current_path();
    if (::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        refused("/ is not a mount point, and making /proc private");
    }
    if (::mount("/", "/proc", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        refused("binding / onto a private /proc");
    }
    if (::chroot("/proc") != 0 || ::chdir(cwd.c_str()) != 0) {
        refused("entering the bound /");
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
    // Mounts made here must not leak back to the system. "/" is no mount point in a chroot.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (errno != EINVAL) {
            refused("making / private");
        }
        rootInPrivateMount();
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
