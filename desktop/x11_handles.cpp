// SPDX-License-Identifier: MIT
// The X handles: connections, Xlib's reply memory, window children and properties, and the
// one error handler with its traps.
#include "x11_handles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <stdexcept>

namespace desktop {

namespace {

// The innermost trap set on this thread: Xlib calls the handler on the thread that reads the
// error.
thread_local XErrorTrap* innermostTrap = nullptr;

} // namespace

struct XErrorHandler {
    static int record(Display* dpy, XErrorEvent* e)
    {
        for (XErrorTrap* t = innermostTrap; t; t = t->outer_) {
            if (t->dpy_ == dpy) {
                if (t->error_ == 0) {
                    t->error_ = e->error_code;
                }
                break;
            }
        }
        return 0;
    }
};

void XFreeDeleter::operator()(void* memory) const
{
    XFree(memory);
}

void XConnection::Close::operator()(Display* dpy) const
{
    XCloseDisplay(dpy);
}

XConnection::XConnection(const std::string& display) : dpy_(XOpenDisplay(display.c_str()))
{
    if (!dpy_) {
        throw std::runtime_error("cannot open display " + display);
    }
    // Xlib keeps one handler for the whole process: setting it with every connection keeps it
    // this one even where other code in the process has set its own in between.
    XSetErrorHandler(XErrorHandler::record);
}

bool XConnection::nextEvent(Clock::time_point deadline, int stopFd)
{
    Display* dpy = dpy_.get();
    while (XPending(dpy) == 0) {
        bool readable = stopFd < 0
                            ? waitReadable(ConnectionNumber(dpy), deadline)
                            : waitEitherReadable(ConnectionNumber(dpy), stopFd, deadline) == 0;
        if (!readable) {
            return false;
        }
    }
    XEvent e;
    XNextEvent(dpy, &e);
    return true;
}

XErrorTrap::XErrorTrap(Display* dpy) : dpy_(dpy), outer_(innermostTrap)
{
    innermostTrap = this;
}

XErrorTrap::~XErrorTrap()
{
    innermostTrap = outer_;
}

Children::Children(Display* dpy, Window w)
{
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, w, &root, &parent, &list, &count)) {
        list_.reset(list);
        count_ = count;
    }
}

Property::Property(Display* dpy, Window w, const char* name, unsigned long type, long length)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, length, False, type, &actualType,
                       &format, &count_, &after, &data);
    data_.reset(data);
}

bool hasProperty(Display* dpy, Window w, const char* name)
{
    Atom wanted = XInternAtom(dpy, name, False);
    int count = 0;
    XFreed<Atom> atoms(XListProperties(dpy, w, &count));
    return std::find(atoms.get(), atoms.get() + count, wanted) != atoms.get() + count;
}

Window windowProperty(Display* dpy, Window w, const char* name)
{
    Property p(dpy, w, name, XA_WINDOW, 1);
    return p.count() == 1 ? p.items()[0] : 0;
}

} // namespace desktop
