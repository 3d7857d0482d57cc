// XClient: window lookup, pixel capture and XTest input on a private server.
#include <X11/Xlib.h>
// after Xlib, so that its Window and ours are the same type
#include "xclient.h"

#include "fd.h"
#include "remote_desktop.h"
#include "x11.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace desktop {

namespace {

// A BadWindow from a window that has just gone is the test's business, not a reason for
// Xlib's default handler to end the test process.
int lastXError = 0;
int recordError(Display*, XErrorEvent* e)
{
    lastXError = e->error_code;
    return 0;
}

} // namespace

XClient::XClient(const std::string& display, const InputRoute& input)
    : inputX_(input.x), inputY_(input.y), compositor_(input.compositor)
{
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) {
        throw std::runtime_error("cannot open display " + display);
    }
    XSetErrorHandler(recordError);
    input_ = dpy_;
    if (compositor_) {
        return;
    }
    if (!input.display.empty() && input.display != display) {
        input_ = XOpenDisplay(input.display.c_str());
        if (!input_) {
            XCloseDisplay(dpy_);
            throw std::runtime_error("cannot open display " + input.display);
        }
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(input_, &event, &error, &major, &minor)) {
        throw std::runtime_error("the X server has no XTest extension");
    }
}

XClient::~XClient()
{
    if (input_ != dpy_) {
        XCloseDisplay(input_);
    }
    XCloseDisplay(dpy_);
}

void XClient::sync()
{
    if (compositor_) {
        compositor_->sync();
    }
    if (input_ != dpy_) {
        XSync(input_, False);
    }
    XSync(dpy_, False);
}

void XClient::flush()
{
    if (compositor_) {
        compositor_->flush();
    }
    if (input_ != dpy_) {
        XFlush(input_);
    }
    XFlush(dpy_);
}

std::string XClient::title(Window w)
{
    char* name = nullptr;
    std::string result;
    if (XFetchName(dpy_, w, &name) && name) {
        result = name;
        XFree(name);
    }
    return result;
}

Window XClient::findWindow(const std::string& wanted)
{
    // Breadth first: a top-level window before anything inside it.
    std::vector<Window> level = {DefaultRootWindow(dpy_)};
    while (!level.empty()) {
        std::vector<Window> next;
        for (Window w : level) {
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(dpy_, w, &root, &parent, &children, &count)) {
                continue;
            }
            std::unique_ptr<Window, int (*)(void*)> owner(children, XFree);
            for (unsigned int i = 0; i < count; i++) {
                // mutter 48 draws frames with a client of its own, whose frame window carries
                // the title of the window it frames.
                if (title(children[i]) == wanted &&
                    !hasProperty(dpy_, children[i], "_MUTTER_FRAME_FOR")) {
                    return children[i];
                }
                next.push_back(children[i]);
            }
        }
        level = std::move(next);
    }
    throw std::runtime_error("no window titled \"" + wanted + "\"");
}

void XClient::nextEvent(Clock::time_point deadline, const std::string& failure)
{
    while (XPending(dpy_) == 0) {
        if (!waitReadable(ConnectionNumber(dpy_), deadline)) {
            throw std::runtime_error(failure);
        }
    }
    XEvent e;
    XNextEvent(dpy_, &e);
}

Window XClient::waitForWindow(const std::string& wanted)
{
    // Ask for MapNotify of top-level windows first, then look, so a map between is not missed.
    Window root = DefaultRootWindow(dpy_);
    XSelectInput(dpy_, root, SubstructureNotifyMask);
    auto deadline = Clock::now() + timeout();
    for (;;) {
        try {
            Window w = findWindow(wanted);
            XSelectInput(dpy_, root, NoEventMask);
            waitUntilViewable(w);
            return w;
        } catch (const std::runtime_error&) {
        }
        nextEvent(deadline, "no window titled \"" + wanted + "\" appeared");
    }
}

Window XClient::programWindow()
{
    Window w = findWindow("GLUT mouse and keyboard events!");
    waitUntilViewable(w);
    return w;
}

bool hasProperty(Display* dpy, Window w, const char* name)
{
    Atom wanted = XInternAtom(dpy, name, False);
    int count = 0;
    std::unique_ptr<Atom, int (*)(void*)> atoms(XListProperties(dpy, w, &count), XFree);
    return std::find(atoms.get(), atoms.get() + count, wanted) != atoms.get() + count;
}

Window XClient::activeWindow()
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy_, DefaultRootWindow(dpy_),
                       XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                       &type, &format, &count, &after, &data);
    Window active = count == 1 ? *reinterpret_cast<Window*>(data) : 0;
    XFree(data);
    return active;
}

void XClient::waitUntilViewable(Window w)
{
    // A window manager may map a window in its frame before it places the frame (kwin does),
    // and a compositor shows it, and sends it input, only once it has made it the active
    // window. Until then a click may land nowhere.
    Window root = DefaultRootWindow(dpy_);
    bool managed = hasProperty(dpy_, root, "_NET_SUPPORTING_WM_CHECK");
    // Ask for the events first, then look: a change between the two cannot be missed.
    XSelectInput(dpy_, w, StructureNotifyMask | PropertyChangeMask);
    XSelectInput(dpy_, root, PropertyChangeMask);
    XWindowAttributes a;
    auto deadline = Clock::now() + timeout();
    while (XGetWindowAttributes(dpy_, w, &a) &&
           (a.map_state != IsViewable ||
            (managed && (!hasProperty(dpy_, w, "_NET_FRAME_EXTENTS") || activeWindow() != w)))) {
        nextEvent(deadline, managed ? "the window manager did not map, frame and activate the "
                                      "window"
                                    : "the window did not become viewable");
    }
    XSelectInput(dpy_, w, NoEventMask);
    XSelectInput(dpy_, root, NoEventMask);
}

Geometry XClient::geometry(Window w)
{
    XWindowAttributes a;
    lastXError = 0;
    if (!XGetWindowAttributes(dpy_, w, &a) || lastXError) {
        throw std::runtime_error("the window is gone");
    }
    Geometry g;
    Window child;
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

VisualFacts XClient::visual(Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes(dpy_, w, &a);
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(a.visual);
    int n = 0;
    std::unique_ptr<XVisualInfo, int (*)(void*)> info(
        XGetVisualInfo(dpy_, VisualIDMask, &wanted, &n), XFree);
    if (!info || n < 1) {
        throw std::runtime_error("no visual info for the window");
    }
    VisualFacts facts;
    facts.depth = a.depth;
    facts.trueColor = info->c_class == TrueColor;
    int rgba = 0, doubleBuffer = 0;
    glXGetConfig(dpy_, info.get(), GLX_RGBA, &rgba);
    glXGetConfig(dpy_, info.get(), GLX_DOUBLEBUFFER, &doubleBuffer);
    facts.glxRgba = rgba != 0;
    facts.glxDoubleBuffered = doubleBuffer != 0;
    return facts;
}

Image XClient::capture(Window w)
{
    Geometry g = geometry(w);
    // XGetImage fails on any part of a window that lies off the screen.
    int width = std::min(g.width, DisplayWidth(dpy_, DefaultScreen(dpy_)) - g.x);
    int height = std::min(g.height, DisplayHeight(dpy_, DefaultScreen(dpy_)) - g.y);
    lastXError = 0;
    // XDestroyImage is a macro, hence the lambda.
    auto destroy = [](XImage* i) { XDestroyImage(i); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(dpy_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                  AllPlanes, ZPixmap),
        destroy);
    if (!image || lastXError) {
        throw std::runtime_error("cannot read the window's pixels");
    }
    // Masks are bytes of a 24-bit TrueColor visual, which the test server provides.
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned long p = XGetPixel(image.get(), x, y);
            pixels.push_back({static_cast<std::uint8_t>((p & image->red_mask) >> 16),
                              static_cast<std::uint8_t>((p & image->green_mask) >> 8),
                              static_cast<std::uint8_t>(p & image->blue_mask)});
        }
    }
    return Image(width, height, std::move(pixels), g.height);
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
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(input_, sym);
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
    XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void XClient::movePointer(Window w, int x, int y)
{
    Geometry g = geometry(w);
    queuePointer(g, x, y);
    sync();
    if (input_ == dpy_ && !compositor_) {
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
        XQueryPointer(dpy_, w, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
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

void XClient::focus(Window w)
{
    XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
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
    e.xclient.message_type = XInternAtom(dpy_, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = first;
    e.xclient.data.l[1] = second;
    XSendEvent(dpy_, to, False, mask, &e);
    sync();
}

void XClient::closeLikeWindowManager(Window w)
{
    clientMessage(w, w, "WM_PROTOCOLS",
                  static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False)), CurrentTime,
                  NoEventMask);
}

void XClient::askWindowManagerToClose(Window w)
{
    // Source 2: from a pager or taskbar, a person's request.
    clientMessage(DefaultRootWindow(dpy_), w, "_NET_CLOSE_WINDOW", CurrentTime, 2,
                  SubstructureRedirectMask | SubstructureNotifyMask);
}

void waitForScene(XClient& x, Window w, const std::vector<Point>& points)
{
    auto deadline = Clock::now() + timeout();
    std::string problems;
    do {
        problems = sceneProblems(x.capture(w), points);
        if (problems.empty()) {
            return;
        }
    } while (Clock::now() < deadline);
    throw std::runtime_error("the window never showed the expected scene:\n" + problems);
}

} // namespace desktop
