// SPDX-License-Identifier: MIT
// Traces held to what an exercise expects (its expected.txt): the first difference, said in
// the learner's terms with the event it came after, a memory fault read from a sanitizer's
// report, and the verdict that the desktop's checker and the page both give.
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
    // "after `click 40 250`, the program wrote nothing more before `click 100 60`; expected
    // `released 40 250`": one sentence, without "not yet: ".
    std::string text;
    std::string picture = {}; // the shot that differs (kind Picture)
    std::string report = {};  // the sanitizer's report (kind Memory), its lines apart at LF
};

// The picture a shot took, or nullptr if there is none of that name.
using Pictures = std::function<const Image*(const std::string& file)>;

// The first difference between the trace and what is expected, redraws folded: lines first,
// then each picture against its points. None: the trace passes. A picture expected but not
// taken is a std::runtime_error. Besides folding, one redraw may come between an event and
// the first line it makes the program write, or not, as timing has it: the toolkit may handle
// the events that one command sends (the pointer's move, then a button) in one pass or two.
std::optional<Difference> firstDifference(const Expected& expected, const Lines& trace,
                                          const Pictures& pictures, const SceneSettings& settings);

// The dots a picture shows: the middle of each patch of the dots' colour, x from the left and
// y up from the bottom, in the order of their lowest row, then column.
std::vector<Point> dotsIn(const Image& image, const SceneSettings& settings);

// Line `line` (from 1) of the file `file` of the checkout, or "" if there is none.
using SourceLines = std::function<std::string(const std::string& file, int line)>;

// The first memory fault or undefined behaviour that AddressSanitizer or
// UndefinedBehaviorSanitizer reported in `errors` (the standard error of the program and of
// what ran it), said at its file and line in the checkout `top` (whose prefix is taken off
// every path), after the last event of `trace`. None: no sanitizer reported anything.
std::optional<Difference> memoryFault(std::string_view errors, const Lines& trace,
                                      const std::string& top, const SourceLines& source);

// What a verdict says besides the difference.
struct Context {
    // An earlier exercise of the path (the catalogue's order) that does not pass: the verdict
    // then says to check it first, and gives no hint of this exercise's.
    const Exercise* earlier = nullptr;
    // Where the picture that differs can be seen: "kept in build/.../two.png".
    std::string pictureAt = {};
    // A line of its own after the difference (what ended the check early).
    std::string note = {};
};

// What a check prints: "passed", or "not yet: " and the difference, then where its picture
// is, then the note, then the exercise's hint for the kind of difference, then the sanitizer's
// report. Lines apart at LF, with no LF after the last.
std::string verdict(const std::optional<Difference>& difference, const Exercise& exercise,
                    const Context& context = {});

} // namespace trace
