// SPDX-License-Identifier: MIT
// The core's scene probes with the settings of the program these tests build (src/config.h).
#pragma once

#include "desktop/program_settings.h"
#include "desktop/x11_scene.h"
#include "trace/probes.h"

#include <string>
#include <vector>

namespace probes {

inline std::string sceneProblems(const trace::Image& image, const std::vector<trace::Point>& points)
{
    return trace::sceneProblems(image, points, desktop::PROGRAM_SCENE);
}

inline void waitForScene(desktop::XClient& x, desktop::Window w,
                         const std::vector<trace::Point>& points)
{
    desktop::waitForScene(x, w, points, desktop::PROGRAM_SCENE);
}

} // namespace probes
