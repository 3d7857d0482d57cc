// SPDX-License-Identifier: MIT
// Owning handles for the desktop code's X connections and for what Xlib hands back, and the
// one X error handler that every such connection has.
#pragma once

#include "posix_fd.h"

#include <memory>
#include <string>

// Xlib stays out of this header: its macros (None, Bool, Status) clash with GoogleTest's names.
struct _XDisplay;

namespace desktop {

using Window = unsigned long; // an X window id, as Xlib's Window

// Frees memory that Xlib allocated for a reply (XFree).
struct XFreeDeleter {
    void operator()(void* memory) const;
};
template <typename T> using XFreed = std::unique_ptr<T, XFreeDeleter>;

// Owns one connection to an X server and closes it. An X error on it never ends the process
// (a window that has just gone is the caller's business): it goes to the one handler, which
// reports it to an XErrorTrap where the caller has set one and otherwise drops it.
class XConnection {
  public:
    // Throws if the display cannot be opened.
    explicit XConnection(const std::string& display);

    _XDisplay* get() const { return dpy_.get(); }
    // Waits for the next event and reads it; false if the deadline passes, or `stopFd` (where
    // given) becomes readable, first.
    bool nextEvent(Clock::time_point deadline, int stopFd = -1);

  private:
    struct Close {
        void operator()(_XDisplay* dpy) const;
    };
    std::unique_ptr<_XDisplay, Close> dpy_;
};

// While it lives, keeps the first X error that arrives on one connection: that of a request
// with a reply once it returns, or of any request once XSync has returned. Traps nest: an
// error goes to the innermost one set on its connection.
class XErrorTrap {
  public:
    explicit XErrorTrap(_XDisplay* dpy);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // The error code, or 0 if no error has arrived.
    int error() const { return error_; }

  private:
    friend struct XErrorHandler; // the one handler, in x11.cpp
    _XDisplay* dpy_;
    int error_ = 0;
    XErrorTrap* outer_;
};

// A window's children as XQueryTree lists them, bottom first; none if the window is gone.
class Children {
  public:
    Children(_XDisplay* dpy, Window w);
    const Window* begin() const { return list_.get(); }
    const Window* end() const { return list_.get() + count_; }

  private:
    XFreed<Window> list_;
    unsigned int count_ = 0;
};

// One property of a window as XGetWindowProperty reads it: up to `length` 32-bit items of
// the type asked for; none if the window lacks it, has it with another type, or is gone.
class Property {
  public:
    Property(_XDisplay* dpy, Window w, const char* name, unsigned long type, long length);
    unsigned long count() const { return count_; }
    // Xlib hands 32-bit items over as longs.
    const unsigned long* items() const { return reinterpret_cast<unsigned long*>(data_.get()); }

  private:
    unsigned long count_ = 0;
    XFreed<unsigned char> data_;
};

// True if the window has a property of this name.
bool hasProperty(_XDisplay* dpy, Window w, const char* name);
// The window that this WINDOW property of w names, or 0 if w has no such property.
Window windowProperty(_XDisplay* dpy, Window w, const char* name);

} // namespace desktop
