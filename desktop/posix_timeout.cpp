// SPDX-License-Identifier: MIT
// Wait limits, stretched for slow builds.
#include "posix_timeout.h"

#include <algorithm>
#include <cstdlib>

namespace desktop {

// Limits are scaled from an environment variable read afresh on each call, and absolute deadlines
// are turned back into waits.
milliseconds timeout(milliseconds base)
{
    const char* scale = std::getenv("GLUT_EVENTS_TIMEOUT_SCALE");
    const double factor = scale ? std::atof(scale) : 1.0;
    // Text that is no number reads as 0 and counts as 1, as negatives do; 10000 ms at 2.5 gives
    // 25000.
    return milliseconds(
        static_cast<long>(static_cast<double>(base.count()) * (factor > 0 ? factor : 1.0)));
}

milliseconds remaining(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return std::max(left, milliseconds(0));
}

} // namespace desktop
