// SPDX-License-Identifier: MIT
// XClient: window lookup, pixel capture and XTest input on a private server.
#include "x11_client.h"

#include "dbus_remote_desktop.h"
#include "posix_fd.h"
#include "x11_handles.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace desktop {

XClient::XClient(const std::string& display, const InputRoute& input)
    : display_(display), inputX_(input.x), inputY_(input.y), compositor_(input.compositor)
{
    if (compositor_) {
        input_ = dpy();
        return;
    }
    if (!input.display.empty() && input.display != display) {
        outer_.emplace(input.display);
    }
    input_ = outer_ ? outer_->get() : dpy();
    int event, error, major, minor;
    if (!XTestQueryExtension(input_, &event, &error, &major, &minor)) {
        throw std::runtime_error("the X server has no XTest extension");
    }
}

void XClient::sync()
{
    if (compositor_) {
        compositor_->sync();
    }
    if (outer_) {
        XSync(outer_->get(), False);
    }
    XSync(dpy(), False);
}

void XClient::flush()
{
    if (compositor_) {
        compositor_->flush();
    }
    if (outer_) {
        XFlush(outer_->get());
    }
    XFlush(dpy());
}

std::string XClient::title(Window w)
{
    char* name = nullptr;
    XFetchName(dpy(), w, &name);
    XFreed<char> owner(name);
    return name ? name : "";
}

Window XClient::findWindow(const std::function<bool(Window)>& wanted, const std::string& what)
{
    // Breadth first: a top-level window before anything inside it.
    std::vector<Window> level = {DefaultRootWindow(dpy())};
    while (!level.empty()) {
        std::vector<Window> next;
        for (Window w : level) {
            for (Window child : Children(dpy(), w)) {
                // mutter 48 draws frames with a client of its own, whose frame window carries
                // the title of the window it frames.
                if (wanted(child) && !hasProperty(dpy(), child, "_MUTTER_FRAME_FOR")) {
                    return child;
                }
                next.push_back(child);
            }
        }
        level = std::move(next);
    }
    throw std::runtime_error("no window " + what);
}

Window XClient::findWindow(const std::string& wanted)
{
    return findWindow([&](Window w) { return title(w) == wanted; }, "titled \"" + wanted + "\"");
}

pid_t XClient::clientPid(Window w)
{
    // The server knows each client's process from its socket; the window's id names its client.
    XResClientIdSpec spec = {w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(dpy(), 1, &spec, &count, &ids) != Success) {
        return -1;
    }
    pid_t pid = -1;
    for (long i = 0; i < count; i++) {
        if (XResGetClientPid(&ids[i]) >= 0) {
            pid = XResGetClientPid(&ids[i]);
        }
    }
    XResClientIdsDestroy(count, ids);
    return pid;
}

namespace {

// The process's ids in its own namespace and in each one above it: a server started in a
// private namespace knows it by the last.
std::vector<pid_t> namespaceIds(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::vector<pid_t> ids = {pid};
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("NSpid:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            for (pid_t id; fields >> id;) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

} // namespace

Window XClient::programWindow(pid_t pid, milliseconds wait, int endedFd)
{
    std::vector<pid_t> ids = namespaceIds(pid);
    // Its titled, mapped window: a toolkit may make others, such as one for the clipboard.
    return waitForWindow(
        [&](Window c) {
            XWindowAttributes a;
            return !title(c).empty() && XGetWindowAttributes(dpy(), c, &a) &&
                   a.map_state != IsUnmapped &&
                   std::find(ids.begin(), ids.end(), clientPid(c)) != ids.end();
        },
        "of process " + std::to_string(pid), wait, endedFd);
}

void XClient::nextEvent(Clock::time_point deadline, const std::string& failure, int endedFd)
{
    if (!display_.nextEvent(deadline, endedFd)) {
        bool ended = endedFd >= 0 && waitReadable(endedFd, Clock::now());
        throw std::runtime_error(ended ? "the program ended before its window was shown" : failure);
    }
}

Window XClient::waitForWindow(const std::function<bool(Window)>& wanted, const std::string& what,
                              milliseconds wait, int endedFd)
{
    // Ask for MapNotify of top-level windows first, then look, so a map between is not missed.
    Window root = DefaultRootWindow(dpy());
    XSelectInput(dpy(), root, SubstructureNotifyMask);
    auto deadline = Clock::now() + wait;
    for (;;) {
        try {
            Window w = findWindow(wanted, what);
            XSelectInput(dpy(), root, NoEventMask);
            waitUntilViewable(w, remaining(deadline) + timeout(), endedFd);
            return w;
        } catch (const std::runtime_error&) {
        }
        nextEvent(deadline, "no window " + what + " appeared", endedFd);
    }
}

Window XClient::waitForWindow(const std::string& wanted)
{
    return waitForWindow([&](Window w) { return title(w) == wanted; }, "titled \"" + wanted + "\"");
}

Window XClient::activeWindow()
{
    return windowProperty(dpy(), DefaultRootWindow(dpy()), "_NET_ACTIVE_WINDOW");
}

void XClient::waitUntilViewable(Window w, milliseconds wait, int endedFd)
{
    // A window manager may map a window in its frame before it places the frame (kwin does),
    // and a compositor shows it, and sends it input, only once it has made it the active
    // window. Until then a click may land nowhere.
    Window root = DefaultRootWindow(dpy());
    bool managed = hasProperty(dpy(), root, "_NET_SUPPORTING_WM_CHECK");
    // Ask for the events first, then look: a change between the two cannot be missed.
    XSelectInput(dpy(), w, StructureNotifyMask | PropertyChangeMask);
    XSelectInput(dpy(), root, PropertyChangeMask);
    XWindowAttributes a;
    auto deadline = Clock::now() + wait;
    while (XGetWindowAttributes(dpy(), w, &a) &&
           (a.map_state != IsViewable ||
            (managed && (!hasProperty(dpy(), w, "_NET_FRAME_EXTENTS") || activeWindow() != w)))) {
        nextEvent(deadline,
                  managed ? "the window manager did not map, frame and activate the "
                            "window"
                          : "the window did not become viewable",
                  endedFd);
    }
    XSelectInput(dpy(), w, NoEventMask);
    XSelectInput(dpy(), root, NoEventMask);
}

Geometry XClient::geometry(Window w)
{
    XWindowAttributes a;
    XErrorTrap trap(dpy());
    if (!XGetWindowAttributes(dpy(), w, &a) || trap.error()) {
        throw std::runtime_error("the window is gone");
    }
    Geometry g;
    Window child;
    XTranslateCoordinates(dpy(), w, DefaultRootWindow(dpy()), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

VisualFacts XClient::visual(Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes(dpy(), w, &a);
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(a.visual);
    int n = 0;
    XFreed<XVisualInfo> info(XGetVisualInfo(dpy(), VisualIDMask, &wanted, &n));
    if (!info || n < 1) {
        throw std::runtime_error("no visual info for the window");
    }
    VisualFacts facts;
    facts.depth = a.depth;
    facts.trueColor = info->c_class == TrueColor;
    int rgba = 0, doubleBuffer = 0;
    glXGetConfig(dpy(), info.get(), GLX_RGBA, &rgba);
    glXGetConfig(dpy(), info.get(), GLX_DOUBLEBUFFER, &doubleBuffer);
    facts.glxRgba = rgba != 0;
    facts.glxDoubleBuffered = doubleBuffer != 0;
    return facts;
}

trace::Image XClient::capture(Window w)
{
    Geometry g = geometry(w);
    // XGetImage fails on any part of a window that lies off the screen.
    int width = std::min(g.width, DisplayWidth(dpy(), DefaultScreen(dpy())) - g.x);
    int height = std::min(g.height, DisplayHeight(dpy(), DefaultScreen(dpy())) - g.y);
    XErrorTrap trap(dpy());
    // XDestroyImage is a macro, hence the lambda.
    auto destroy = [](XImage* i) { XDestroyImage(i); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(dpy(), w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                  AllPlanes, ZPixmap),
        destroy);
    if (!image || trap.error()) {
        throw std::runtime_error("cannot read the window's pixels");
    }
    // Masks are bytes of a 24-bit TrueColor visual, which the test server provides.
    std::vector<trace::Rgb> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned long p = XGetPixel(image.get(), x, y);
            pixels.push_back({static_cast<std::uint8_t>((p & image->red_mask) >> 16),
                              static_cast<std::uint8_t>((p & image->green_mask) >> 8),
                              static_cast<std::uint8_t>(p & image->blue_mask)});
        }
    }
    return trace::Image(width, height, std::move(pixels), g.height);
}

void XClient::queuePointer(const Geometry& at, int x, int y)
{
    if (compositor_) {
        compositor_->movePointer(at.x + x, at.y + y);
        return;
    }
    XTestFakeMotionEvent(input_, DefaultScreen(input_), inputX_ + at.x + x, inputY_ + at.y + y,
                         CurrentTime);
}

void XClient::queueButton(unsigned int number, bool down)
{
    if (compositor_) {
        compositor_->button(number, down);
        return;
    }
    XTestFakeButtonEvent(input_, number, down ? True : False, CurrentTime);
}

unsigned char XClient::keycode(const std::string& name)
{
    return keycode(XStringToKeysym(name.c_str()), name);
}

unsigned char XClient::keycode(unsigned long keysym, const std::string& name)
{
    KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(input_, keysym);
    if (code == 0) {
        throw std::runtime_error("no key for keysym \"" + name + "\"");
    }
    return code;
}

void XClient::queueKey(const std::string& name, bool down)
{
    if (compositor_) {
        compositor_->key(keycode(name), down);
        return;
    }
    XTestFakeKeyEvent(input_, keycode(name), down ? True : False, CurrentTime);
}

void XClient::queueResize(Window w, int width, int height)
{
    XResizeWindow(dpy(), w, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void XClient::movePointer(Window w, int x, int y)
{
    Geometry g = geometry(w);
    queuePointer(g, x, y);
    sync();
    if (!outer_ && !compositor_) {
        return;
    }
    // Through a compositor, the pointer reaches the program's server later, and only once the
    // compositor shows the window under it: until the program's server has it there, a button
    // would go elsewhere. A motion that arrived before the window was shown is lost, so it is
    // sent again, from one pixel away, until it is seen.
    auto deadline = Clock::now() + timeout();
    for (int attempt = 0;; attempt++) {
        Window root, child;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        XQueryPointer(dpy(), w, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        if (rootX == g.x + x && rootY == g.y + y) {
            return;
        }
        if (Clock::now() > deadline) {
            throw std::runtime_error("the pointer did not reach the window through the "
                                     "compositor");
        }
        if (attempt % 16 == 15) {
            queuePointer(g, x + 1, y);
        }
        queuePointer(g, x, y);
        sync();
    }
}

bool XClient::pointerAt(Window w, int x, int y)
{
    Window root, child;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    return XQueryPointer(dpy(), w, &root, &child, &rootX, &rootY, &winX, &winY, &mask) &&
           winX == x && winY == y;
}

void XClient::button(unsigned int number, bool down)
{
    queueButton(number, down);
    sync();
}

void XClient::queueClick(const Geometry& at, int x, int y, unsigned int number)
{
    queuePointer(at, x, y);
    queueButton(number, true);
    queueButton(number, false);
}

void XClient::click(Window w, int x, int y, unsigned int number)
{
    movePointer(w, x, y);
    button(number, true);
    button(number, false);
}

void XClient::key(const std::string& name, bool down)
{
    queueKey(name, down);
    sync();
}

void XClient::key(unsigned long keysym, bool down)
{
    std::ostringstream name;
    name << "0x" << std::hex << keysym;
    unsigned char code = keycode(keysym, name.str());
    if (compositor_) {
        compositor_->key(code, down);
    } else {
        XTestFakeKeyEvent(input_, code, down ? True : False, CurrentTime);
    }
    sync();
}

void XClient::queueTap(const std::string& name)
{
    queueKey(name, true);
    queueKey(name, false);
}

void XClient::tap(const std::string& name)
{
    key(name, true);
    key(name, false);
}

bool XClient::keysRepeat()
{
    XKeyboardState state{};
    XGetKeyboardControl(dpy(), &state);
    return state.global_auto_repeat == AutoRepeatModeOn;
}

void XClient::focus(Window w)
{
    XSetInputFocus(dpy(), w, RevertToPointerRoot, CurrentTime);
    sync();
}

void XClient::resize(Window w, int width, int height)
{
    queueResize(w, width, height);
    sync();
}

void XClient::clientMessage(Window to, Window about, const char* type, long first, long second,
                            long mask)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = about;
    e.xclient.message_type = XInternAtom(dpy(), type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = first;
    e.xclient.data.l[1] = second;
    XSendEvent(dpy(), to, False, mask, &e);
    sync();
}

void XClient::closeLikeWindowManager(Window w)
{
    clientMessage(w, w, "WM_PROTOCOLS",
                  static_cast<long>(XInternAtom(dpy(), "WM_DELETE_WINDOW", False)), CurrentTime,
                  NoEventMask);
}

void XClient::askWindowManagerToClose(Window w)
{
    // Source 2: from a pager or taskbar, a person's request.
    clientMessage(DefaultRootWindow(dpy()), w, "_NET_CLOSE_WINDOW", CurrentTime, 2,
                  SubstructureRedirectMask | SubstructureNotifyMask);
}

} // namespace desktop
