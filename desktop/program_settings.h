// SPDX-License-Identifier: MIT
// The scene settings of the program this tree builds (src/config.h), as the core's probes take
// them: the one place outside the program that binds them, for the tests and the exercises'
// checker (target glut-events-settings).
#pragma once

#include "config.h"
#include "trace/probes.h"

namespace desktop {

inline const trace::SceneSettings PROGRAM_SCENE = {
    DOT_SIZE,
    {DOT_COLOUR[0], DOT_COLOUR[1], DOT_COLOUR[2]},
    {LINE_COLOUR[0], LINE_COLOUR[1], LINE_COLOUR[2]},
};

} // namespace desktop
