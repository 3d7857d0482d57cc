// SPDX-License-Identifier: MIT
// A private X server for one test process: Xvfb on a display number it picks itself.
#pragma once

#include "posix_process.h"

#include <string>

namespace desktop {

// Owns a running Xvfb; stops it on destruction (see Process).
class Xvfb {
  public:
    // In private namespaces (see namespaces.h) its socket is private already, and it takes no
    // lock file in the shared /tmp: one there would hold a process id that means nothing to
    // other namespaces. Elsewhere it makes no socket file in /tmp at all. With ownGroup, it
    // leads a process group of its own, which a Ctrl+C for its owner does not reach.
    explicit Xvfb(bool inPrivateNamespaces = false, bool ownGroup = false);
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The display name, such as ":3".
    const std::string& name() const { return name_; }
    // Ends the server at once, as if it had crashed.
    void kill();

  private:
    Process process_;
    std::string name_;
};

// The one server shared by all tests of this test process, started on first use.
Xvfb& server();

} // namespace desktop
