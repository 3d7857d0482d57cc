// SPDX-License-Identifier: MIT
// The deliveries, as measured on each desktop (tests/desktop_test.cpp holds them).
#include "delivery.h"

#include <X11/keysym.h>

namespace desktop {

Delivery buttonDelivery(Kind kind, bool windows, unsigned int button)
{
    const bool wheel = button >= 4 && button <= 7;
    if (windows) {
        // freeglut for Windows turns WM_MOUSEWHEEL into a press and a release, and has no
        // case for the horizontal wheel or the side buttons.
        return button <= 3   ? Delivery::PressAndRelease
               : button <= 5 ? Delivery::Notch
                             : Delivery::Nothing;
    }
    if (kind == Kind::Gnome || kind == Kind::Kde) {
        // The compositor turns the wheel into scroll steps, which Xwayland hands on as a
        // press and release together; kwin passes no side button on from its outer server.
        if (wheel) {
            return Delivery::Notch;
        }
        return button >= 8 && kind == Kind::Kde ? Delivery::Nothing : Delivery::PressAndRelease;
    }
    return Delivery::PressAndRelease;
}

bool releaseCalls(bool windows, unsigned long keysym)
{
    if (windows) {
        return true;
    }
    const bool unnamed = keysym == XK_Pause || keysym == XK_Scroll_Lock || keysym == XK_Print ||
                         keysym == XK_Caps_Lock || (keysym >= XK_F13 && keysym <= XK_F35);
    return !unnamed;
}

} // namespace desktop
