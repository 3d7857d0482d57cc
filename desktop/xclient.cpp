// XClient: window lookup, pixel capture and XTest input on a private server.
#include <X11/Xlib.h>
// after Xlib, so that its Window and ours are the same type
#include "xclient.h"

#include "fd.h"

#include <GL/glx.h>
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

XClient::XClient(const std::string& display)
{
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) {
        throw std::runtime_error("cannot open display " + display);
    }
    XSetErrorHandler(recordError);
    int event, error, major, minor;
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) {
        throw std::runtime_error("the X server has no XTest extension");
    }
}

XClient::~XClient()
{
    XCloseDisplay(dpy_);
}

void XClient::sync()
{
    XSync(dpy_, False);
}

void XClient::flush()
{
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
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count);
    std::unique_ptr<Window, int (*)(void*)> owner(children, XFree);
    for (unsigned int i = 0; i < count; i++) {
        if (title(children[i]) == wanted) {
            return children[i];
        }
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

void XClient::waitUntilViewable(Window w)
{
    // Ask for MapNotify first, then look: a map between the two cannot be missed.
    XSelectInput(dpy_, w, StructureNotifyMask);
    XWindowAttributes a;
    auto deadline = Clock::now() + timeout();
    while (XGetWindowAttributes(dpy_, w, &a) && a.map_state != IsViewable) {
        nextEvent(deadline, "the window did not become viewable");
    }
    XSelectInput(dpy_, w, NoEventMask);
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
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), at.x + x, at.y + y, CurrentTime);
}

void XClient::queueButton(unsigned int number, bool down)
{
    XTestFakeButtonEvent(dpy_, number, down ? True : False, CurrentTime);
}

unsigned char XClient::keycode(const std::string& name)
{
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
    if (code == 0) {
        throw std::runtime_error("no key for keysym \"" + name + "\"");
    }
    return code;
}

void XClient::queueKey(const std::string& name, bool down)
{
    XTestFakeKeyEvent(dpy_, keycode(name), down ? True : False, CurrentTime);
}

void XClient::queueResize(Window w, int width, int height)
{
    XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void XClient::movePointer(Window w, int x, int y)
{
    queuePointer(geometry(w), x, y);
    sync();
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

void XClient::closeLikeWindowManager(Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    sync();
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
