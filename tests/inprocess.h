// SPDX-License-Identifier: MIT
// In-process support: one real freeglut window on the private server whose context the
// shipped callbacks draw into, read back with glReadPixels, and standard output captured.
#pragma once

#include "desktop/posix_fd.h"
#include "trace/picture.h"

#include <string>

namespace inprocess {

// Creates the window on first use (glutInit may run only once per process) and makes its
// context current. The scene state is reset to its start-up values and reshape has run with the
// start size (src/config.h), as the toolkit does before the first display.
void freshWindow();

// The pixels of the bottom-left width x height of the window.
trace::Image readPixels(int width, int height);

// Redirects standard output into a temporary file while it lives.
class CapturedStdout {
  public:
    CapturedStdout();
    ~CapturedStdout();
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;
    // What was written since construction.
    std::string text();

  private:
    desktop::Fd saved_;
    desktop::Fd file_;
};

} // namespace inprocess
