// SPDX-License-Identifier: MIT
// Scene state: the window size last reported to reshape and the recorded click points.
// The toolkit's callbacks take no context argument, so each one reads and writes these directly.
#pragma once

#include "config.h"

// `inline` gives every file that includes this header the same single variable.
// All of them are constant-initialised: no code runs before main to set them up.

// Until the first reshape, the size requested at start-up.
inline int windowWidth = WINDOW_WIDTH;
inline int windowHeight = WINDOW_HEIGHT;

// Point i is (pointX[i], pointY[i]) in window pixels, origin at the bottom-left corner, y up:
// the space display() draws in, so a stored point is drawn as it is.
inline int pointX[MAX_POINTS] = {};
inline int pointY[MAX_POINTS] = {};
// Slots 0 to pointCount - 1 are valid; later slots may hold stale points that nothing reads.
inline int pointCount = 0;
