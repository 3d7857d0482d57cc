// SPDX-License-Identifier: MIT
// POSIX layer: how long the waits may take, the clock that their deadlines are on and the
// limits that a slow build stretches.
#pragma once

#include <chrono>

namespace desktop {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long any wait may take before the test fails. Slow builds (sanitizers, valgrind)
// stretch it with GLUT_EVENTS_TIMEOUT_SCALE.
milliseconds timeout(milliseconds base = milliseconds(10000));

// The time left until the deadline; none once it has passed.
milliseconds remaining(Clock::time_point deadline);

} // namespace desktop
