// SPDX-License-Identifier: MIT
// RemoteDesktop: mutter's remote desktop session through libdbus, and the check that its
// keyboard reaches Xwayland's clients. libdbus, not sd-bus or GDBus: input goes as calls sent
// without waiting, their replies taken at the next sync, which its pending calls give as
// directly as sd-bus would, and GDBus would bring GLib's main loop.
#include "dbus_remote_desktop.h"

#include "x11_handles.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <dbus/dbus.h>
#include <linux/input-event-codes.h>
#include <stdexcept>

namespace desktop {

namespace {

constexpr char SERVICE[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char SESSION_INTERFACE[] = "org.gnome.Mutter.RemoteDesktop.Session";
// Farther than any screen is wide.
constexpr double FAR_AWAY = 100000;

// Owns a DBusError.
struct Error {
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    std::string text() const
    {
        return dbus_error_is_set(&e) ? std::string(e.name) + ": " + e.message : "no reason given";
    }
    DBusError e;
};

int callTimeout()
{
    return static_cast<int>(timeout().count());
}

// What libdbus takes for the time left: milliseconds as an int.
int remainingMs(Clock::time_point deadline)
{
    return static_cast<int>(remaining(deadline).count());
}

// mutter takes its names on the bus while it starts: waits until one has taken this one.
void waitForService(DBusConnection* bus, Clock::time_point deadline)
{
    Error error;
    std::string rule = "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                       "arg0='" +
                       std::string(SERVICE) + "'";
    dbus_bus_add_match(bus, rule.c_str(), &error.e);
    while (!dbus_bus_name_has_owner(bus, SERVICE, &error.e)) {
        if (dbus_error_is_set(&error.e)) {
            throw std::runtime_error("cannot ask mutter's bus for " + std::string(SERVICE) + ": " +
                                     error.text());
        }
        if (remainingMs(deadline) == 0) {
            throw std::runtime_error("mutter offered no " + std::string(SERVICE) + " on its bus");
        }
        // The signal may already have been read, with a reply: then there is no need to wait.
        if (dbus_connection_get_dispatch_status(bus) != DBUS_DISPATCH_DATA_REMAINS) {
            dbus_connection_read_write(bus, remainingMs(deadline));
        }
        while (DBusMessage* m = dbus_connection_pop_message(bus)) {
            dbus_message_unref(m);
        }
    }
    dbus_bus_remove_match(bus, rule.c_str(), nullptr);
}

} // namespace

void RemoteDesktop::Close::operator()(DBusConnection* c) const
{
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

void RemoteDesktop::Unref::operator()(DBusMessage* m) const
{
    dbus_message_unref(m);
}

void RemoteDesktop::Unref::operator()(DBusPendingCall* p) const
{
    dbus_pending_call_unref(p);
}

RemoteDesktop::RemoteDesktop(const std::string& busAddress, int width, int height,
                             Clock::time_point deadline)
    : width_(width), height_(height)
{
    Error error;
    bus_.reset(dbus_connection_open_private(busAddress.c_str(), &error.e));
    if (!bus_ || !dbus_bus_register(bus_.get(), &error.e)) {
        throw std::runtime_error("cannot connect to mutter's bus at " + busAddress + ": " +
                                 error.text());
    }
    dbus_connection_set_exit_on_disconnect(bus_.get(), FALSE);
    waitForService(bus_.get(), deadline);

    Message create(dbus_message_new_method_call(SERVICE, "/org/gnome/Mutter/RemoteDesktop", SERVICE,
                                                "CreateSession"));
    Message reply(dbus_connection_send_with_reply_and_block(bus_.get(), create.get(), callTimeout(),
                                                            &error.e));
    const char* path = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), &error.e, DBUS_TYPE_OBJECT_PATH, &path,
                                         DBUS_TYPE_INVALID)) {
        throw std::runtime_error("mutter made no remote desktop session: " + error.text());
    }
    session_ = path;
    send(sessionCall("Start"));
    // The first event of a new virtual device may be lost: the pointer is sent to the corner
    // twice.
    relativeMotion(-FAR_AWAY, -FAR_AWAY);
    relativeMotion(-FAR_AWAY, -FAR_AWAY);
    pointer_.emplace(0, 0);
    sync();
}

// Closing the connection ends the session: nothing is sent that could wait on a mutter that
// no longer reads.
RemoteDesktop::~RemoteDesktop() = default;

RemoteDesktop::Message RemoteDesktop::sessionCall(const char* method)
{
    Message call(
        dbus_message_new_method_call(SERVICE, session_.c_str(), SESSION_INTERFACE, method));
    if (!call) {
        throw std::bad_alloc();
    }
    return call;
}

void RemoteDesktop::send(Message call)
{
    DBusPendingCall* pending = nullptr;
    if (!dbus_connection_send_with_reply(bus_.get(), call.get(), &pending, callTimeout()) ||
        !pending) {
        throw std::runtime_error("mutter's bus is gone");
    }
    pending_.emplace_back(pending);
}

void RemoteDesktop::relativeMotion(double dx, double dy)
{
    Message call = sessionCall("NotifyPointerMotionRelative");
    dbus_message_append_args(call.get(), DBUS_TYPE_DOUBLE, &dx, DBUS_TYPE_DOUBLE, &dy,
                             DBUS_TYPE_INVALID);
    send(std::move(call));
}

void RemoteDesktop::movePointer(int x, int y)
{
    // Relative motion needs no screen cast stream, which absolute positions do, and mutter
    // neither accelerates it nor lets it leave the screen: from far beyond the top-left
    // corner, the pointer is in the corner, and from there it goes where it is sent.
    if (!pointer_) {
        relativeMotion(-FAR_AWAY, -FAR_AWAY);
        pointer_.emplace(0, 0);
    }
    if (x != pointer_->first || y != pointer_->second) {
        relativeMotion(x - pointer_->first, y - pointer_->second);
    }
    // Off the screen, mutter stops the pointer at its edge, somewhere this cannot know.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        pointer_.reset();
    } else {
        pointer_.emplace(x, y);
    }
}

void RemoteDesktop::button(unsigned int number, bool down)
{
    if (number >= 4 && number <= 7) {
        // The wheel has no buttons to press, only steps: up and left are negative.
        if (down) {
            Message call = sessionCall("NotifyPointerAxisDiscrete");
            dbus_uint32_t axis = number >= 6 ? 1 : 0;
            dbus_int32_t steps = number % 2 == 0 ? -1 : 1;
            dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &axis, DBUS_TYPE_INT32, &steps,
                                     DBUS_TYPE_INVALID);
            send(std::move(call));
        }
        return;
    }
    // Linux's codes, which Xwayland numbers as X does.
    dbus_int32_t code = 0;
    switch (number) {
    case 1:
        code = BTN_LEFT;
        break;
    case 2:
        code = BTN_MIDDLE;
        break;
    case 3:
        code = BTN_RIGHT;
        break;
    case 8:
        code = BTN_SIDE;
        break;
    case 9:
        code = BTN_EXTRA;
        break;
    default:
        throw std::runtime_error("no pointer button " + std::to_string(number) +
                                 " to send through mutter");
    }
    Message call = sessionCall("NotifyPointerButton");
    dbus_bool_t state = down ? TRUE : FALSE;
    dbus_message_append_args(call.get(), DBUS_TYPE_INT32, &code, DBUS_TYPE_BOOLEAN, &state,
                             DBUS_TYPE_INVALID);
    send(std::move(call));
}

void RemoteDesktop::key(unsigned int keycode, bool down)
{
    // X keycodes are Linux's plus 8.
    Message call = sessionCall("NotifyKeyboardKeycode");
    dbus_uint32_t code = keycode - 8;
    dbus_bool_t state = down ? TRUE : FALSE;
    dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &code, DBUS_TYPE_BOOLEAN, &state,
                             DBUS_TYPE_INVALID);
    send(std::move(call));
}

void RemoteDesktop::flush()
{
    dbus_connection_flush(bus_.get());
}

void RemoteDesktop::sync()
{
    std::vector<std::unique_ptr<DBusPendingCall, Unref>> calls;
    calls.swap(pending_);
    std::string refusal;
    for (auto& call : calls) {
        dbus_pending_call_block(call.get());
        Message reply(dbus_pending_call_steal_reply(call.get()));
        if (reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR &&
            refusal.empty()) {
            Error error;
            dbus_set_error_from_message(&error.e, reply.get());
            refusal = error.text();
        }
    }
    if (!refusal.empty()) {
        throw std::runtime_error("mutter refused input: " + refusal);
    }
}

void RemoteDesktop::proveKeyboard(const std::string& display, Clock::time_point deadline)
{
    XConnection connection(display);
    Display* dpy = connection.get();
    // True once an event of this type (and keycode, for keys) has come by `until`.
    auto arrives = [dpy](int type, Clock::time_point until, unsigned int keycode = 0) {
        for (;;) {
            while (XPending(dpy) > 0) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == type && (keycode == 0 || e.xkey.keycode == keycode)) {
                    return true;
                }
            }
            if (!waitReadable(ConnectionNumber(dpy), until)) {
                return false;
            }
        }
    };
    ::Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 64, 0, 0, 0);
    XSelectInput(dpy, w, KeyPressMask | KeyReleaseMask | FocusChangeMask);
    XStoreName(dpy, w, "keyboard check");
    XMapWindow(dpy, w);
    XFlush(dpy);
    if (!arrives(FocusIn, deadline)) {
        throw std::runtime_error("mutter gave no keyboard focus to a new window");
    }
    auto shift = static_cast<unsigned int>(XKeysymToKeycode(dpy, XK_Shift_L));
    auto control = static_cast<unsigned int>(XKeysymToKeycode(dpy, XK_Control_L));
    // A press that was lost is sent again after a while, the key released in between; one
    // that arrives ends the wait at once.
    for (;;) {
        key(shift, true);
        sync();
        if (arrives(KeyPress, std::min(deadline, Clock::now() + milliseconds(100)), shift)) {
            break;
        }
        key(shift, false);
        if (Clock::now() >= deadline) {
            throw std::runtime_error("keys sent through mutter did not reach its Xwayland");
        }
    }
    key(shift, false);
    // A press seen may be one sent earlier that came late: a last, other key comes after all
    // of them, so that none is left on its way to whichever window is next.
    key(control, true);
    key(control, false);
    sync();
    if (!arrives(KeyRelease, deadline, control)) {
        throw std::runtime_error("keys sent through mutter did not reach its Xwayland");
    }
    XDestroyWindow(dpy, w);
    XSync(dpy, False);
}

} // namespace desktop
