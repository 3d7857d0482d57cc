// SPDX-License-Identifier: MIT
// What an input event brings the program, by where it runs: the callbacks that freeglut calls
// for a button or a key straight from an X server (with a window manager or none), through a
// Wayland compositor and Xwayland, or in the Windows build under Wine. The replay tool waits
// for them; the desktops' test holds each desktop to them.
#pragma once

#include "desktop_session.h"

namespace desktop {

// How the press and the release of a button reach the program.
enum class Delivery {
    PressAndRelease, // each calls mouse() (or, for a notch, the wheel callback on the press)
    Notch,           // a wheel notch: press and release arrive together, with the press
    Nothing,         // no callback at all
};

// For X's button `button` (1 left, 4 to 7 the wheels, 8 and 9 the side buttons) on a desktop
// of this kind, for the native program or the Windows build under Wine.
Delivery buttonDelivery(Kind kind, bool windows, unsigned int button);

// Whether the release of the key with this keysym reaches a callback (keyboardUp or
// specialUp); its press then reaches one too, but for the keys that Windows hands on only as
// they come up. freeglut on X takes only the keys that type a character and those that GLUT
// names; the Windows build hands on every other key's release as a character.
bool releaseCalls(bool windows, unsigned long keysym);

} // namespace desktop
