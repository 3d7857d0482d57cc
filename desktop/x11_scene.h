// SPDX-License-Identifier: MIT
// Waiting for the program's window to show a scene, read through the X client.
#pragma once

#include "trace/probes.h"
#include "x11_client.h"

#include <vector>

namespace desktop {

// Captures the window until the picture has no problems (trace::sceneProblems); throws with
// the last problems found if it never gets there. The program draws after it writes its
// "display() called..." line, so a picture is awaited, never assumed.
void waitForScene(XClient& x, Window w, const std::vector<trace::Point>& points,
                  const trace::SceneSettings& settings);

} // namespace desktop
