// Xlib helpers for the desktop code's own X connections. The public headers keep Xlib out
// (its macros clash with GoogleTest's names); this one is for the .cpp files alone.
#pragma once

#include <X11/Xlib.h>

namespace desktop {

// True if the window has a property of this name.
bool hasProperty(Display* dpy, Window w, const char* name);

} // namespace desktop
