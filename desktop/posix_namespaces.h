// SPDX-License-Identifier: MIT
// POSIX layer: private namespaces for the desktops a process starts, so that no test ever meets
// another's X servers, compositors or buses, nor the user's own display.
#pragma once

namespace desktop {

// Moves this process, once, into private mount, network and process-id namespaces: a private
// /tmp/.X11-unix (so X display numbers and sockets are its own; abstract sockets are private to
// the network namespace) and /var/lib/xkb (compiled keymaps), and everything it starts from
// now on dies with it, whatever happens to it. Throws with the reason if the system refuses (it
// needs root). Call it before the process starts any thread.
void enterPrivateNamespaces();

} // namespace desktop
