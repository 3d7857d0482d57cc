// SPDX-License-Identifier: MIT
// Running the Windows build of the program under Wine.
#pragma once

#include "posix_scratch.h"

#include <string>
#include <vector>

namespace desktop {

// True for a program path that names a Windows executable (".exe").
bool isWindowsProgram(const std::string& path);

// Whether Wine is installed (on PATH): some releases have no Wine package.
bool wineInstalled();

// Whether Wine reshapes its window when it is resized from outside with no window manager
// running: Wine 10 ignores such a resize (the X window changes, the program is not told); under
// a window manager it reshapes.
bool wineReshapesWithoutWindowManager();

// What a test that needs Wine says when it skips for want of it.
inline const char* const noWine = "skipped: no Wine on this release";

// Owns a fresh Wine prefix, made with wineboot; on destruction its wineserver is stopped and
// the prefix and the server's directory removed.
class WinePrefix {
  public:
    explicit WinePrefix(const std::string& display);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // The environment entries that run a program in this prefix, quietly.
    std::vector<std::string> environment() const;

  private:
    void removeServerDirectory() const;

    ScratchDirectory directory_;
};

} // namespace desktop
