// SPDX-License-Identifier: MIT
// Holding a trace to an exercise's expected one.
#include "exercise.h"

#include <sstream>
#include <stdexcept>

namespace trace {

// Compares a program's trace and pictures with what an exercise expects, and words the outcome.
// readExpected parts the picture lines from the trace; firstDifference folds both traces here,
// walks them side by side and has missAt name the kind of the first mismatch. Pictures are looked
// at only when all the lines agree. verdict then adds the hint for that kind. A run of redraws
// keeps the form of its first one, with or without the display() line.
Lines foldRedraws(const Lines& trace)
{
    Lines kept;
    bool afterRedraw = false;
    for (size_t i = 0; i < trace.size(); i++) {
        // A display() without the redraw line after it is no redraw: it is kept and ends the run.
        bool called = trace[i] == "display()" && i + 1 < trace.size() && trace[i + 1] == REDRAW;
        if (trace[i] == REDRAW || called) {
            size_t length = called ? 2 : 1;
            if (!afterRedraw) {
                kept.insert(kept.end(), trace.begin() + static_cast<long>(i),
                            trace.begin() + static_cast<long>(i + length));
            }
            afterRedraw = true;
            // The loop's own i++ makes the last step, so a pair of lines moves i by 2 in all.
            i += length - 1;
            continue;
        }
        kept.push_back(trace[i]);
        afterRedraw = false;
    }
    return kept;
}

namespace {

std::optional<PictureCheck> pictureLine(const std::string& line, const std::string& fileName)
{
    const std::string prefix = "# picture ";
    auto colon = line.find(": ");
    // The prefix has no ": " in it, so once it matches, the colon lies beyond it and the length
    // taken below can't wrap.
    if (line.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos) {
        return std::nullopt;
    }
    // "# picture a.png: 10 20, 30 40" gives the file a.png and the points (10, 20) and (30, 40);
    // "none" leaves the list empty.
    PictureCheck p{line.substr(prefix.size(), colon - prefix.size()), {}};
    std::string rest = line.substr(colon + 2);
    if (rest != "none") {
        std::istringstream in(rest);
        for (std::string part; std::getline(in, part, ',');) {
            std::istringstream xy(part);
            Point point;
            std::string more;
            // Reading into more must fail: a third word in a part is refused, as is a part with
            // fewer than two numbers.
            if (!(xy >> point.x >> point.y) || xy >> more) {
                throw std::runtime_error(fileName + ": cannot read the points of \"" + line + "\"");
            }
            p.points.push_back(point);
        }
    }
    return p;
}

bool event(const std::string& line)
{
    return line.compare(0, 2, "# ") == 0;
}

// The kind of the first difference, at i. A line is missing where the trace has an event or
// its end where a line is expected, or goes on with the line expected after it; a line is too
// many where an event or the end is expected, or where the expected line comes after it.
Miss missAt(const Lines& want, const Lines& got, size_t i)
{
    // One of the traces still has a line at i, so running out of got means that want goes on.
    if (i >= got.size()) {
        return Miss::Missing;
    }
    if (i >= want.size()) {
        return Miss::Extra;
    }
    const bool lineWanted = !event(want[i]), lineWritten = !event(got[i]);
    if (lineWanted != lineWritten) {
        return lineWanted ? Miss::Missing : Miss::Extra;
    }
    // Expected A, B and written B: A is missing. This is tested before the opposite case, so two
    // swapped lines, B, A, count as missing too.
    if (lineWanted && i + 1 < want.size() && want[i + 1] == got[i]) {
        return Miss::Missing;
    }
    if (lineWanted && i + 1 < got.size() && got[i + 1] == want[i]) {
        return Miss::Extra;
    }
    return Miss::Differs;
}

} // namespace

Expected readExpected(std::string_view text, const std::string& fileName)
{
    Expected expected;
    for (std::string& line : linesOf(text)) {
        if (auto p = pictureLine(line, fileName)) {
            expected.pictures.push_back(std::move(*p));
        } else {
            expected.trace.push_back(std::move(line));
        }
    }
    return expected;
}

std::optional<Difference> firstDifference(const Expected& expected, const Lines& trace,
                                          const Pictures& pictures, const SceneSettings& settings)
{
    Lines want = foldRedraws(expected.trace), got = foldRedraws(trace);
    std::string after = "the start";
    // The loop runs to the end of the longer trace, so lines left over in either one are a
    // difference.
    for (size_t i = 0; i < want.size() || i < got.size(); i++) {
        if (i < want.size() && i < got.size() && want[i] == got[i]) {
            if (event(want[i])) {
                // Only an event that matched moves this on, so the message names the last one both
                // traces share; substr drops the "# ".
                after = "`" + want[i].substr(2) + "`";
            }
            continue;
        }
        Miss kind = missAt(want, got, i);
        // The end is tested first, since got[i] exists only before it.
        std::string wrote = i >= got.size() ? "wrote nothing more"
                            : event(got[i]) ? "wrote nothing more before `" + got[i].substr(2) + "`"
                                            : "wrote `" + got[i] + "`";
        return Difference{kind, "not yet: after " + after + ", expected " +
                                    (i < want.size() ? "`" + want[i] + "`" : "nothing more") +
                                    ", but the program " + wrote};
    }
    for (const PictureCheck& p : expected.pictures) {
        const Image* image = pictures(p.file);
        if (image == nullptr) {
            throw std::runtime_error("no picture " + p.file + " was taken");
        }
        std::string problems = sceneProblems(*image, p.points, settings);
        if (!problems.empty()) {
            // Only the first line of the problems is shown; without a line break, npos takes the
            // whole text.
            return Difference{Miss::Picture, "not yet: at `shot " + p.file + "`, " +
                                                 problems.substr(0, problems.find('\n'))};
        }
    }
    return std::nullopt;
}

std::string verdict(const std::optional<Difference>& difference, const Exercise& exercise,
                    const std::string& note)
{
    if (!difference) {
        return "passed";
    }
    return difference->text + "\n" + (note.empty() ? "" : note + "\n") +
           "Hint: " + exercise.hint(difference->kind);
}

} // namespace trace
