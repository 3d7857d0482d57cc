// SPDX-License-Identifier: MIT
// Waiting for a scene: pictures captured until one shows it, or the deadline.
#include "x11_scene.h"

#include <stdexcept>

namespace desktop {

void waitForScene(XClient& x, Window w, const std::vector<trace::Point>& points,
                  const trace::SceneSettings& settings)
{
    auto deadline = Clock::now() + timeout();
    std::string problems;
    do {
        problems = trace::sceneProblems(x.capture(w), points, settings);
        if (problems.empty()) {
            return;
        }
    } while (Clock::now() < deadline);
    throw std::runtime_error("the window never showed the expected scene:\n" + problems);
}

} // namespace desktop
