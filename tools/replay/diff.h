// SPDX-License-Identifier: MIT
// What changed from one trace of the replay tool to another, event by event: each event whose
// lines differ, with its lines marked as a unified diff marks them ('-' gone, '+' new, ' ' as
// before). The toolkit draws once for events that come together, twice for the same events
// apart, as timing has it: a run of redraws that is only longer or shorter is no change.
#pragma once

#include "trace/text.h"

#include <string>

namespace replay {

struct TraceDiff {
    trace::Lines lines;  // the changed events, each under its "# EVENT" line
    std::string summary; // one line: how many events changed, and the first of them
    bool same = true;
};

TraceDiff diffTraces(const trace::Lines& before, const trace::Lines& after);

} // namespace replay
