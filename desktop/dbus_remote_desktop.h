// SPDX-License-Identifier: MIT
// Input through mutter itself: a session of its remote desktop interface on its session bus
// (org.gnome.Mutter.RemoteDesktop), whose virtual pointer and keyboard mutter treats as a
// person's, and hands on to its Wayland clients and Xwayland.
#pragma once

#include "posix_fd.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;
struct DBusPendingCall;

namespace desktop {

// Owns one started remote desktop session, and the bus connection it lives on: mutter ends the
// session when the connection goes. Events are sent at once; sync() waits until mutter has
// taken each of them, and throws with mutter's answer if it refused one.
class RemoteDesktop {
  public:
    // Connects to the bus at `busAddress` ("unix:path=..."), waits by the deadline for mutter
    // to offer its remote desktop there, creates and starts a session, and puts the pointer in
    // the top-left corner of the screen, which is `width` x `height`.
    RemoteDesktop(const std::string& busAddress, int width, int height, Clock::time_point deadline);
    ~RemoteDesktop();
    RemoteDesktop(const RemoteDesktop&) = delete;
    RemoteDesktop& operator=(const RemoteDesktop&) = delete;

    // The pointer to (x, y) on the screen.
    void movePointer(int x, int y);
    // An X button: 1 to 3, 8 and 9 press or release; 4 to 7 are wheel steps (up, down, left,
    // right), sent on the press.
    void button(unsigned int number, bool down);
    // A key by its X keycode on mutter's Xwayland, whose keymap is mutter's.
    void key(unsigned int keycode, bool down);

    void flush();
    void sync();

    // The first key of a session's new virtual keyboard gets lost on its way to Xwayland: a
    // window of its own on `display` is shown, and a Shift key sent until it arrives there.
    void proveKeyboard(const std::string& display, Clock::time_point deadline);

  private:
    struct Close {
        void operator()(DBusConnection* c) const;
    };
    struct Unref {
        void operator()(DBusMessage* m) const;
        void operator()(DBusPendingCall* p) const;
    };
    using Message = std::unique_ptr<DBusMessage, Unref>;

    // A call of a method of the session; send() sends it, its reply awaited by sync().
    Message sessionCall(const char* method);
    void send(Message call);
    void relativeMotion(double dx, double dy);

    std::unique_ptr<DBusConnection, Close> bus_;
    std::string session_;
    std::vector<std::unique_ptr<DBusPendingCall, Unref>> pending_;
    // Where the pointer is, as far as this session has put it; unknown at first.
    int width_, height_;
    std::optional<std::pair<int, int>> pointer_;
};

} // namespace desktop
