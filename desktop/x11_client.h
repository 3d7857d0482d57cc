// SPDX-License-Identifier: MIT
// A second X client on the test server: finds the program's window, reads it, and drives it
// with real input through XTest (or mutter's remote desktop), as a person at the keyboard and
// mouse would.
#pragma once

#include "posix_fd.h"
#include "trace/picture.h"
#include "x11_handles.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace desktop {

struct Geometry {
    int x = 0, y = 0; // client area's top-left corner, relative to the root window
    int width = 0, height = 0;
};

struct VisualFacts {
    int depth = 0;
    bool trueColor = false;
    bool glxRgba = false;
    bool glxDoubleBuffered = false;
};

class RemoteDesktop;

// Where XTest input goes to reach the program's display: the same server (an empty display),
// or the outer X server that a nested compositor reads its input from. (x, y) is where the
// program display's origin lies on that server's screen. Where `compositor` is set, input
// goes through that compositor's remote desktop session instead, and XTest is not used.
struct InputRoute {
    std::string display = {};
    int x = 0, y = 0;
    RemoteDesktop* compositor = nullptr;
};

// Owns one connection to the program's X server, and one to the server its input goes to
// where that is another.
class XClient {
  public:
    explicit XClient(const std::string& display, const InputRoute& input = {});
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // A round trip: every request sent so far has been processed by the server.
    void sync();
    // Sends every queued request without waiting for the server.
    void flush();

    // The client window with exactly this title, at any depth (a window manager reparents it
    // into its frame); throws if there is none.
    Window findWindow(const std::string& title);
    // Waits for a top-level window with this title to be mapped, then returns it.
    Window waitForWindow(const std::string& title);
    // Waits for the mapped, titled window of the process pid (an X client of this server) to
    // become viewable, so that input sent to it from now on reaches it. Throws if it does not
    // in time, or once `endedFd` (the process's pidfd, if given) says that it has ended.
    Window programWindow(pid_t pid, milliseconds wait = timeout(), int endedFd = -1);
    // Waits for the window to become viewable and, under a window manager, framed; throws if
    // it does not in time (or as programWindow does).
    void waitUntilViewable(Window w, milliseconds wait = timeout(), int endedFd = -1);
    std::string title(Window w);
    Geometry geometry(Window w);
    VisualFacts visual(Window w);
    // The window's pixels, as far as the window lies on the screen.
    trace::Image capture(Window w);

    // Pointer and buttons; x and y are window pixels from the top-left corner, y down.
    void movePointer(Window w, int x, int y);
    // Whether the program's server has the pointer at (x, y) of the window.
    bool pointerAt(Window w, int x, int y);
    void button(unsigned int number, bool down);
    void click(Window w, int x, int y, unsigned int number = 1);
    // Keys by keysym name, such as "Up", "F1", "Shift_L" or "a".
    void key(const std::string& name, bool down);
    void tap(const std::string& name);
    // Keys by keysym value (X11/keysymdef.h).
    void key(unsigned long keysym, bool down);
    // Whether the server repeats a key that is held down.
    bool keysRepeat();

    // For floods: the same input, queued without a round trip each. It goes out when Xlib's
    // buffer fills and at the latest on sync(). The pointer position is relative to `at`.
    void queuePointer(const Geometry& at, int x, int y);
    void queueButton(unsigned int number, bool down);
    void queueKey(const std::string& name, bool down);
    void queueClick(const Geometry& at, int x, int y, unsigned int number = 1);
    void queueTap(const std::string& name);
    void queueResize(Window w, int width, int height);

    // What a window manager does: give the window the keyboard focus, resize it, ask it to
    // close.
    void focus(Window w);
    void resize(Window w, int width, int height);
    void closeLikeWindowManager(Window w);
    // Asks the window manager to close the window, as its close button does
    // (_NET_CLOSE_WINDOW); it then sends WM_DELETE_WINDOW itself.
    void askWindowManagerToClose(Window w);

  private:
    _XDisplay* dpy() const { return display_.get(); }
    unsigned char keycode(const std::string& name);
    unsigned char keycode(unsigned long keysym, const std::string& name);
    // Sends a 32-bit client message of this type about `about` to `to`, and syncs.
    void clientMessage(Window to, Window about, const char* type, long first, long second,
                       long mask);
    // The window that the window manager says has the focus (_NET_ACTIVE_WINDOW), or 0.
    Window activeWindow();
    // The first window, breadth first, that `wanted` accepts; throws "no window " + what.
    Window findWindow(const std::function<bool(Window)>& wanted, const std::string& what);
    // Waits for a window that `wanted` accepts, then for it to become viewable.
    Window waitForWindow(const std::function<bool(Window)>& wanted, const std::string& what,
                         milliseconds wait = timeout(), int endedFd = -1);
    // The process of the client that made the window, as the server sees it, or -1.
    pid_t clientPid(Window w);
    // Reads one event; throws `failure` if none comes by the deadline, or if endedFd becomes
    // readable first.
    void nextEvent(Clock::time_point deadline, const std::string& failure, int endedFd = -1);

    XConnection display_;
    // The compositor's outer server, where input goes to one.
    std::optional<XConnection> outer_;
    // Where XTest input goes: the program's server itself, or outer_.
    _XDisplay* input_ = nullptr;
    int inputX_ = 0, inputY_ = 0;
    RemoteDesktop* compositor_ = nullptr;
};

} // namespace desktop
