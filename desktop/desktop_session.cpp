// SPDX-License-Identifier: MIT
// Starting each desktop and knowing when it is ready: from what the desktop itself publishes
// (a window manager's _NET_SUPPORTING_WM_CHECK, Xwayland's socket), never from sleeps.
#include "desktop_session.h"

#include <X11/Xlib.h>

#include "posix_namespaces.h"
#include "x11_handles.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace desktop {

std::string nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Bare:
        return "bare";
    case Kind::Openbox:
        return "openbox";
    case Kind::Gnome:
        return "gnome";
    case Kind::Kde:
        return "kde";
    }
    return "";
}

std::optional<Kind> kindNamed(const std::string& name)
{
    for (Kind k : {Kind::Bare, Kind::Openbox, Kind::Gnome, Kind::Kde}) {
        if (nameOf(k) == name) {
            return k;
        }
    }
    return std::nullopt;
}

namespace {

// The screen of headless mutter, the size of the X servers of the other desktops.
constexpr int GNOME_WIDTH = 1024, GNOME_HEIGHT = 768;

// Starting a compositor with its Xwayland takes a few seconds; a loaded machine needs more.
milliseconds startTimeout()
{
    return timeout(milliseconds(60000));
}

std::runtime_error notReady(const std::string& what, const Daemon& manager)
{
    return std::runtime_error(what + "; its log:\n" + manager.log());
}

// A window manager announces itself, before any window exists, with _NET_SUPPORTING_WM_CHECK
// on the root window naming a window of its own that carries its name (_NET_WM_NAME); kwin
// 6.7 publishes nothing more until it manages a window. openbox is ready for windows only
// once it has also published its list of clients (_NET_CLIENT_LIST): it loses a window
// mapped between the two.
void waitForWindowManager(const std::string& display, Daemon& manager, bool clientList = false)
{
    XConnection c(display);
    Display* dpy = c.get();
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, PropertyChangeMask);
    auto deadline = Clock::now() + startTimeout();
    for (;;) {
        Window check = windowProperty(dpy, root, "_NET_SUPPORTING_WM_CHECK");
        if (check) {
            // Its name may come after it: ask for that change, then look.
            XSelectInput(dpy, check, PropertyChangeMask);
        }
        if (check && hasProperty(dpy, check, "_NET_WM_NAME") &&
            (!clientList || hasProperty(dpy, root, "_NET_CLIENT_LIST"))) {
            return;
        }
        if (!c.nextEvent(deadline, manager.endedFd())) {
            throw notReady(manager.name() + " did not start managing " + display, manager);
        }
    }
}

// The window that a nested compositor shows its screen in: the largest viewable top-level
// window on the outer server.
InputRoute compositorWindow(const std::string& outer, Daemon& manager)
{
    XConnection c(outer);
    Display* dpy = c.get();
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    auto deadline = Clock::now() + startTimeout();
    for (;;) {
        InputRoute best{outer, 0, 0};
        int bestArea = 0;
        for (Window child : Children(dpy, root)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, child, &a) && a.map_state == IsViewable &&
                a.width * a.height > bestArea) {
                bestArea = a.width * a.height;
                best.x = a.x + a.border_width;
                best.y = a.y + a.border_width;
            }
        }
        if (bestArea >= 640 * 480) {
            return best;
        }
        if (!c.nextEvent(deadline, manager.endedFd())) {
            throw notReady(manager.name() + " showed no window on " + outer, manager);
        }
    }
}

std::set<int> displaySockets()
{
    std::set<int> numbers;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp/.X11-unix", ignored)) {
        std::string name = entry.path().filename();
        if (name.size() > 1 && name[0] == 'X' &&
            name.find_first_not_of("0123456789", 1) == std::string::npos) {
            numbers.insert(std::stoi(name.substr(1)));
        }
    }
    return numbers;
}

// A compositor picks Xwayland's display number itself and listens on its socket before
// Xwayland runs; /tmp/.X11-unix is private here, so a new socket there is Xwayland's. mutter
// makes two, says in its log which one is for clients ("Using public X11 display :N"), and
// lets in only clients that have its cookie, which it writes to the runtime directory.
struct Xwayland {
    std::string display, authority;
};

// mutter's public Xwayland, once its log has named it, its socket is there and its cookie
// is written.
std::optional<Xwayland> mutterXwayland(const std::set<int>& sockets, const std::string& log,
                                       const std::string& runtime)
{
    const std::string announcement = "Using public X11 display :";
    size_t at = log.find(announcement);
    int number = at == std::string::npos ? -1 : std::atoi(log.c_str() + at + announcement.size());
    if (!sockets.count(number)) {
        return std::nullopt;
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, ignored)) {
        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0 &&
            entry.file_size(ignored) > 0) {
            return Xwayland{":" + std::to_string(number), entry.path()};
        }
    }
    return std::nullopt;
}

Xwayland waitForXwayland(const std::string& outer, Daemon& manager, const std::string& log,
                         const std::string& runtime, bool mutter)
{
    Fd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    for (const std::string& path : {std::string("/tmp/.X11-unix"), runtime}) {
        ::inotify_add_watch(watch.get(), path.c_str(), IN_CREATE | IN_CLOSE_WRITE);
    }
    ::inotify_add_watch(watch.get(), log.c_str(), IN_MODIFY);
    int outerNumber = outer.empty() ? -1 : std::stoi(outer.substr(1));
    auto deadline = Clock::now() + startTimeout();
    for (;;) {
        std::set<int> numbers = displaySockets();
        numbers.erase(outerNumber);
        if (mutter) {
            if (auto found = mutterXwayland(numbers, manager.log(), runtime)) {
                return *found;
            }
        } else if (!numbers.empty()) {
            return {":" + std::to_string(*numbers.begin()), ""};
        }
        if (waitEitherReadable(watch.get(), manager.endedFd(), deadline) != 0) {
            throw notReady(manager.name() + " started no Xwayland", manager);
        }
        char events[4096];
        while (::read(watch.get(), events, sizeof events) > 0) {
        }
    }
}

std::string directory(const ScratchDirectory& scratch, const std::string& name)
{
    std::string path = scratch.file(name);
    ::mkdir(path.c_str(), 0700);
    return path;
}

} // namespace

Desktop::Desktop(Kind kind) : kind_(kind)
{
    // One that fails to start is stopped as fully as one that ran: its lock files too.
    try {
        start();
    } catch (...) {
        stop();
        throw;
    }
}

void Desktop::start()
{
    enterPrivateNamespaces();
    if (kind_ != Kind::Gnome) {
        server_.emplace(true);
        display_ = server_->name();
        input_ = {display_, 0, 0};
    }
    if (kind_ == Kind::Bare) {
        return;
    }
    // The desktop keeps its settings, runtime files and bus to itself, away from the user's.
    std::string home = directory(scratch_, "home");
    std::vector<std::string> env = {"DISPLAY=" + display_,
                                    "HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home + "/.config",
                                    "XDG_DATA_HOME=" + home + "/.local/share",
                                    "XDG_CACHE_HOME=" + home + "/.cache",
                                    "XDG_RUNTIME_DIR=" + directory(scratch_, "runtime"),
                                    "WAYLAND_DISPLAY=",
                                    "DBUS_SESSION_BUS_ADDRESS=",
                                    "LD_PRELOAD="};
    switch (kind_) {
    case Kind::Openbox:
        manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, env,
                         scratch_.file("openbox.log"));
        waitForWindowManager(display_, *manager_, /*clientList=*/true);
        break;
    case Kind::Gnome:
        // Headless: mutter 50 has no nested mode, and nested mutter 48 drops the wheel.
        env.push_back("SESSION_MANAGER=");
        // Its settings from a plain key file: no held key repeats (see the end of startCompositor).
        env.push_back("GSETTINGS_BACKEND=keyfile");
        for (const char* d :
             {"home/.config", "home/.config/glib-2.0", "home/.config/glib-2.0/settings"}) {
            directory(scratch_, d);
        }
        scratch_.file("home/.config/glib-2.0/settings/keyfile",
                      "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n");
        startCompositor({"mutter", "--headless", "--virtual-monitor",
                         std::to_string(GNOME_WIDTH) + "x" + std::to_string(GNOME_HEIGHT),
                         "--wayland"},
                        env);
        break;
    case Kind::Kde: {
        // Debian's kwin_wayland carries a file capability (cap_sys_resource) that a sandbox may
        // refuse to grant at exec; a plain copy has none and runs the same.
        std::string kwin = scratch_.file("kwin_wayland");
        // No held key repeats (see the end of startCompositor).
        directory(scratch_, "home/.config");
        scratch_.file("home/.config/kcminputrc", "[Keyboard]\nKeyRepeat=nothing\n");
        std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
        startCompositor({kwin, "--x11-display", display_, "--xwayland", "--width", "1024",
                         "--height", "768", "--no-lockscreen", "--no-global-shortcuts"},
                        env);
        break;
    }
    case Kind::Bare:
        break;
    }
}

void Desktop::startCompositor(const std::vector<std::string>& argv, std::vector<std::string> env)
{
    // Its own session bus, which ends with it, open to all as Debian's is. Its socket is in the
    // runtime directory, not in /tmp, where a bus that is killed would leave it.
    std::string bus = scratch_.file(
        "bus.conf",
        "<busconfig><type>session</type><listen>unix:path=" + scratch_.file("runtime/bus") +
            "</listen><auth>EXTERNAL</auth><standard_session_servicedirs/>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    std::vector<std::string> command = {"dbus-run-session", "--config-file=" + bus, "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    std::string log = scratch_.file("compositor.log");
    manager_.emplace(command, env, log);
    if (server_) {
        input_ = compositorWindow(display_, *manager_);
    }
    Xwayland xwayland =
        waitForXwayland(display_, *manager_, log, scratch_.file("runtime"), kind_ == Kind::Gnome);
    display_ = xwayland.display;
    if (!xwayland.authority.empty()) {
        // This process's own connections need the cookie too; it runs this one desktop only.
        ::setenv("XAUTHORITY", xwayland.authority.c_str(), 1);
        programEnvironment_.push_back("XAUTHORITY=" + xwayland.authority);
    }
    waitForWindowManager(display_, *manager_);
    if (kind_ == Kind::Gnome) {
        auto deadline = Clock::now() + startTimeout();
        remote_ = std::make_unique<RemoteDesktop>("unix:path=" + scratch_.file("runtime/bus"),
                                                  GNOME_WIDTH, GNOME_HEIGHT, deadline);
        remote_->proveKeyboard(display_, deadline);
        input_ = {display_, 0, 0, remote_.get()};
    }
    // Xwayland repeats held keys itself, at the rate that the compositor gives it with each
    // new keyboard, which the settings above make none; and as on Xvfb (-r), off for now too:
    // a release that a loaded machine delays must not turn one key into several.
    XConnection x(display_);
    XAutoRepeatOff(x.get());
    XSync(x.get(), False);
}

Desktop::~Desktop()
{
    stop();
}

void Desktop::stop()
{
    // A display's lock file holds a process id of this namespace, which means nothing outside
    // it: one that an Xwayland leaves behind would keep its number from others for good. Every
    // socket in the private /tmp/.X11-unix is this desktop's, and so are those lock files, as
    // long as they are the same files.
    std::vector<std::pair<std::string, ino_t>> locks;
    for (int number : displaySockets()) {
        std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        struct stat st {};
        if (::stat(lock.c_str(), &st) == 0) {
            locks.emplace_back(lock, st.st_ino);
        }
    }
    // The remote desktop session on the compositor's bus, then the compositor, so that its
    // Xwayland and bus go with it; then the X server.
    remote_.reset();
    manager_.reset();
    server_.reset();
    for (const auto& [lock, inode] : locks) {
        struct stat st {};
        if (::stat(lock.c_str(), &st) == 0 && st.st_ino == inode) {
            ::unlink(lock.c_str());
        }
    }
}

} // namespace desktop
