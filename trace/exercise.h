// SPDX-License-Identifier: MIT
// Traces held to what an exercise expects (its expected.txt): the first difference, with the
// event it came after, and the verdict that the desktop's checker and the page both give.
#pragma once

#include "catalogue.h"
#include "picture.h"
#include "probes.h"
#include "text.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

inline constexpr std::string_view REDRAW = "display() called...";

// The toolkit draws once for events that come together, twice for the same events apart, as
// timing has it: a run of redraws is made one. A redraw is the program's line, or that line
// with the toolkit's display() call before it.
Lines foldRedraws(const Lines& trace);

// "# picture NAME.png: X Y, X Y" (or "none") in expected.txt: the points the shot must show,
// y up from the bottom.
struct PictureCheck {
    std::string file;
    std::vector<Point> points;
};

struct Expected {
    Lines trace;                        // the trace as the replay tool prints it
    std::vector<PictureCheck> pictures; // in the order of their lines
};

// expected.txt read; a picture line whose points cannot be read is a std::runtime_error
// naming `fileName`.
Expected readExpected(std::string_view text, const std::string& fileName);

struct Difference {
    Miss kind;
    std::string text; // "not yet: after `click 40 250`, expected ..., but the program ..."
};

// The picture a shot took, or nullptr if there is none of that name.
using Pictures = std::function<const Image*(const std::string& file)>;

// The first difference between the trace and what is expected, redraws folded: lines first,
// then each picture against its points. None: the trace passes. A picture expected but not
// taken is a std::runtime_error.
std::optional<Difference> firstDifference(const Expected& expected, const Lines& trace,
                                          const Pictures& pictures, const SceneSettings& settings);

// What a check prints: "passed", or the difference, then `note` if there is one (on a line of
// its own), then the exercise's hint for the kind of difference. Lines apart at LF, with no
// LF after the last.
std::string verdict(const std::optional<Difference>& difference, const Exercise& exercise,
                    const std::string& note = "");

} // namespace trace
