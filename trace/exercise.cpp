// SPDX-License-Identifier: MIT
// Holding a trace to an exercise's expected one, and saying what differs in the learner's
// terms.
#include "exercise.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace trace {

Lines foldRedraws(const Lines& trace)
{
    Lines kept;
    bool afterRedraw = false;
    for (size_t i = 0; i < trace.size(); i++) {
        bool called = trace[i] == "display()" && i + 1 < trace.size() && trace[i + 1] == REDRAW;
        if (trace[i] == REDRAW || called) {
            size_t length = called ? 2 : 1;
            if (!afterRedraw) {
                kept.insert(kept.end(), trace.begin() + static_cast<long>(i),
                            trace.begin() + static_cast<long>(i + length));
            }
            afterRedraw = true;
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
    if (line.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos) {
        return std::nullopt;
    }
    PictureCheck p{line.substr(prefix.size(), colon - prefix.size()), {}};
    std::string rest = line.substr(colon + 2);
    if (rest != "none") {
        std::istringstream in(rest);
        for (std::string part; std::getline(in, part, ',');) {
            std::istringstream xy(part);
            Point point;
            std::string more;
            if (!(xy >> point.x >> point.y) || xy >> more) {
                throw std::runtime_error(fileName + ": cannot read the points of \"" + line + "\"");
            }
            p.points.push_back(point);
        }
    }
    return p;
}

// A line of the replay tool's own: an event played ("# click 40 250"), a picture written, the
// program's end.
bool event(const std::string& line)
{
    return line.compare(0, 2, "# ") == 0;
}

const std::string ENDED = "# the program ended with ";
const std::string NOT_PLAYED = "# the program has ended; the rest of the script is not played";

// An event of the script, as the learner wrote it: not a line the tool adds about pictures
// or the program's end.
bool scriptEvent(const std::string& line)
{
    return event(line) && line.compare(0, 8, "# wrote ") != 0 &&
           line.compare(0, 14, "# the program ") != 0;
}

// How many lines from i are one redraw: the program's line, alone or after its call.
size_t redrawAt(const Lines& lines, size_t i)
{
    if (i < lines.size() && lines[i] == REDRAW) {
        return 1;
    }
    return i + 1 < lines.size() && lines[i] == "display()" && lines[i + 1] == REDRAW ? 2 : 0;
}

// A line the program writes, other than a redraw.
bool written(const Lines& lines, size_t i)
{
    return i < lines.size() && !event(lines[i]) && redrawAt(lines, i) == 0;
}

// The next line from k that is not a redraw.
size_t pastRedraws(const Lines& lines, size_t k)
{
    while (size_t r = redrawAt(lines, k)) {
        k += r;
    }
    return k;
}

// The kind of the first difference, at i of `want` and j of `got`. A line is missing where
// the trace has an event or its end where a line is expected, or goes on with the line
// expected after it; a line is too many where an event or the end is expected, or where the
// expected line comes after it. Redraws between do not count.
Miss missAt(const Lines& want, size_t i, const Lines& got, size_t j)
{
    if (j >= got.size() || got[j] == NOT_PLAYED || got[j].starts_with(ENDED)) {
        return Miss::Missing;
    }
    if (i >= want.size()) {
        return Miss::Extra;
    }
    const bool lineWanted = !event(want[i]), lineWritten = !event(got[j]);
    if (lineWanted != lineWritten) {
        return lineWanted ? Miss::Missing : Miss::Extra;
    }
    auto at = [](const Lines& lines, size_t k) { return k < lines.size() ? lines[k] : ""; };
    if (lineWanted && (at(want, i + 1) == got[j] || at(want, pastRedraws(want, i + 1)) == got[j])) {
        return Miss::Missing;
    }
    if (lineWanted && (at(got, j + 1) == want[i] || at(got, pastRedraws(got, j + 1)) == want[i])) {
        return Miss::Extra;
    }
    return Miss::Differs;
}

// What the program did at a line of its trace, or at its end: "wrote `x`", "wrote nothing
// more before `click 10 10`", "ended".
std::string did(const Lines& got, size_t j)
{
    if (j >= got.size()) {
        return "wrote nothing more";
    }
    const std::string& line = got[j];
    if (line == NOT_PLAYED) {
        return "ended";
    }
    if (line.compare(0, ENDED.size(), ENDED) == 0) {
        return "ended with " + line.substr(ENDED.size());
    }
    return event(line) ? "wrote nothing more before `" + line.substr(2) + "`"
                       : "wrote `" + line + "`";
}

// What was expected at a line of expected.txt, or at its end: a line of the program's, never
// a line of the script.
std::string wanted(const Lines& want, size_t i)
{
    if (i >= want.size()) {
        return "nothing more";
    }
    const std::string& line = want[i];
    if (line.compare(0, ENDED.size(), ENDED) == 0) {
        return "the program to end with " + line.substr(ENDED.size());
    }
    return event(line) ? "nothing more before `" + line.substr(2) + "`" : "`" + line + "`";
}

std::string where(Point p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// "no dot", "a dot at (1, 2)", "dots at (1, 2), (3, 4) and (5, 6)".
std::string dots(const std::vector<Point>& points)
{
    if (points.empty()) {
        return "no dot";
    }
    std::string out = points.size() == 1 ? "a dot at " : "dots at ";
    for (size_t k = 0; k < points.size(); k++) {
        out += (k == 0 ? "" : k + 1 == points.size() ? " and " : ", ") + where(points[k]);
    }
    return out;
}

// The picture against the points it must show, or nothing if it shows exactly them.
std::optional<Difference> pictureDifference(const PictureCheck& p, const Image& image,
                                            const SceneSettings& settings)
{
    std::string problems = sceneProblems(image, p.points, settings);
    if (problems.empty()) {
        return std::nullopt;
    }
    // A dot found within a pixel of an expected one is that one: where a square of even size
    // lies around its corner is the driver's choice.
    std::vector<Point> found = dotsIn(image, settings);
    for (Point& f : found) {
        for (const Point& e : p.points) {
            if (std::abs(f.x - e.x) <= 1 && std::abs(f.y - e.y) <= 1) {
                f = e;
            }
        }
    }
    auto order = [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    auto same = [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; };
    std::vector<Point> sortedFound = found, sortedWanted = p.points;
    std::sort(sortedFound.begin(), sortedFound.end(), order);
    std::sort(sortedWanted.begin(), sortedWanted.end(), order);
    bool sameDots = std::equal(sortedFound.begin(), sortedFound.end(), sortedWanted.begin(),
                               sortedWanted.end(), same);
    std::string text = "at `shot " + p.file + "`, expected " + dots(p.points);
    if (p.points.size() > 1) {
        text += ", joined in that order by a line";
    }
    text += " (x from the left, y up from the bottom); the picture shows ";
    text += sameDots ? (p.points.empty() ? "no dot, but " : "them, but ") +
                           problems.substr(0, problems.find('\n'))
                     : dots(found);
    return Difference{Miss::Picture, text, p.file};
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
    size_t i = 0, j = 0;
    while (i < want.size() || j < got.size()) {
        if (i < want.size() && j < got.size() && want[i] == got[j]) {
            if (scriptEvent(want[i])) {
                after = "`" + want[i].substr(2) + "`";
            }
            i++;
            j++;
            continue;
        }
        // The one redraw that timing may put between an event and the line it makes the
        // program write, on either side.
        const bool atEvent = i > 0 && event(want[i - 1]);
        if (size_t r = redrawAt(got, j);
            atEvent && r && written(want, i) && j + r < got.size() && got[j + r] == want[i]) {
            j += r;
            continue;
        }
        if (size_t r = redrawAt(want, i);
            atEvent && r && written(got, j) && i + r < want.size() && want[i + r] == got[j]) {
            i += r;
            continue;
        }
        return Difference{missAt(want, i, got, j), "after " + after + ", the program " +
                                                       did(got, j) + "; expected " +
                                                       wanted(want, i)};
    }
    for (const PictureCheck& p : expected.pictures) {
        const Image* image = pictures(p.file);
        if (image == nullptr) {
            throw std::runtime_error("no picture " + p.file + " was taken");
        }
        if (auto difference = pictureDifference(p, *image, settings)) {
            return difference;
        }
    }
    return std::nullopt;
}

std::vector<Point> dotsIn(const Image& image, const SceneSettings& settings)
{
    const int width = image.width(), height = image.windowHeight();
    std::vector<bool> seen(static_cast<size_t>(width) * static_cast<size_t>(std::max(height, 0)));
    auto red = [&](int x, int y) {
        return image.contains(x, y) && isRed(image.glPixel(x, y), settings);
    };
    std::vector<Point> found;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (seen[static_cast<size_t>(y * width + x)] || !red(x, y)) {
                continue;
            }
            // The patch's extent, by a flood through its four neighbours.
            int left = x, right = x, bottom = y, top = y;
            std::vector<Point> open = {{x, y}};
            seen[static_cast<size_t>(y * width + x)] = true;
            while (!open.empty()) {
                Point p = open.back();
                open.pop_back();
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                bottom = std::min(bottom, p.y);
                top = std::max(top, p.y);
                for (Point n : {Point{p.x + 1, p.y}, Point{p.x - 1, p.y}, Point{p.x, p.y + 1},
                                Point{p.x, p.y - 1}}) {
                    if (red(n.x, n.y) && !seen[static_cast<size_t>(n.y * width + n.x)]) {
                        seen[static_cast<size_t>(n.y * width + n.x)] = true;
                        open.push_back(n);
                    }
                }
            }
            // A dot is a square around the pixel corner that is its point.
            found.push_back({(left + right + 1) / 2, (bottom + top + 1) / 2});
        }
    }
    return found;
}

namespace {

// The text with every "TOP/" taken off the paths in it.
std::string fromTop(std::string text, const std::string& top)
{
    const std::string prefix = top + "/";
    for (size_t at; !top.empty() && (at = text.find(prefix)) != std::string::npos;) {
        text.erase(at, prefix.size());
    }
    return text;
}

// "FILE:LINE" or "FILE:LINE:COLUMN" at the end of `text`: the file, the line and the column
// (0 if none); no file if there is no such place.
struct Place {
    std::string file;
    int line = 0, column = 0;
};
Place placeAtEnd(std::string_view text)
{
    std::vector<int> numbers;
    while (numbers.size() < 2) {
        size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) {
            break;
        }
        std::string_view digits = text.substr(colon + 1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            break;
        }
        numbers.insert(numbers.begin(), std::atoi(std::string(digits).c_str()));
        text = text.substr(0, colon);
    }
    if (numbers.empty()) {
        return {};
    }
    size_t space = text.rfind(' ');
    std::string file(space == std::string_view::npos ? text : text.substr(space + 1));
    return {file, numbers[0], numbers.size() > 1 ? numbers[1] : 0};
}

// The name of the array indexed at `column` (from 1) of a source line, and whether the
// element is written there ('=' or an operator that assigns follows its bracket).
struct Indexing {
    std::string array;
    bool written = false;
};
Indexing indexingAt(const std::string& source, int column)
{
    if (column < 1 || static_cast<size_t>(column) > source.size()) {
        return {};
    }
    // The column is that of the subscript's bracket, or of the array's name.
    size_t at = static_cast<size_t>(column - 1), open = std::string::npos, close = at;
    if (source[at] == ']') {
        int depth = 0;
        for (size_t k = at + 1; k-- > 0;) {
            depth += source[k] == ']' ? 1 : source[k] == '[' ? -1 : 0;
            if (depth == 0) {
                open = k;
                break;
            }
        }
    } else {
        open = source.find('[', at);
        close = open == std::string::npos ? open : source.find(']', open);
    }
    if (open == std::string::npos || close == std::string::npos) {
        return {};
    }
    size_t begin = open;
    while (begin > 0 && (std::isalnum(static_cast<unsigned char>(source[begin - 1])) ||
                         source[begin - 1] == '_')) {
        begin--;
    }
    Indexing found{source.substr(begin, open - begin)};
    size_t next = source.find_first_not_of(' ', close + 1);
    if (next != std::string::npos) {
        std::string_view rest = std::string_view(source).substr(next);
        found.written = (rest.starts_with("=") && !rest.starts_with("==")) ||
                        rest.starts_with("++") || rest.starts_with("--") ||
                        (rest.size() > 1 && rest[1] == '=' &&
                         std::string_view("+-*/%&|^").find(rest[0]) != std::string_view::npos);
    }
    return found;
}

std::string trimmed(const std::string& line)
{
    size_t begin = line.find_first_not_of(" \t");
    return begin == std::string::npos
               ? ""
               : line.substr(begin, line.find_last_not_of(" \t") - begin + 1);
}

} // namespace

namespace {

const std::string UNDEFINED = ": runtime error: ", ADDRESS = "ERROR: AddressSanitizer: ";

// UndefinedBehaviorSanitizer's report at line k: "FILE:LINE:COLUMN: runtime error: WHAT", then
// its stack. The sentence, and the report's lines.
std::pair<std::string, Lines> undefinedBehaviour(const Lines& lines, size_t k,
                                                 const std::string& after,
                                                 const SourceLines& source)
{
    const std::string& line = lines[k];
    Lines report = {line};
    for (size_t m = k + 1; m < lines.size() && lines[m].starts_with("    #"); m++) {
        report.push_back(lines[m]);
    }
    size_t cut = line.find(UNDEFINED);
    Place place = placeAtEnd(std::string_view(line).substr(0, cut));
    std::string what = line.substr(cut + UNDEFINED.size());
    std::string at = place.file + ":" + std::to_string(place.line);
    // "index -1 out of bounds for type 'int [8]'" (gcc) or "'int[8]'" (clang).
    const std::string index = "index ", bounds = " out of bounds for type '";
    size_t of = what.find(bounds), open = what.rfind('['), close = what.rfind(']');
    if (!what.starts_with(index) || of == std::string::npos || open == std::string::npos ||
        close == std::string::npos || open < of) {
        std::string code = trimmed(source(place.file, place.line));
        return {"the program did what C++ leaves undefined at " + at +
                    (code.empty() ? "" : " (`" + code + "`)") + ", " + after + ": " + what,
                report};
    }
    std::string n = what.substr(index.size(), of - index.size());
    int slots = std::atoi(what.substr(open + 1, close - open - 1).c_str());
    std::string slotsText = std::to_string(slots) + " slots, 0 to " + std::to_string(slots - 1);
    Indexing i = indexingAt(source(place.file, place.line), place.column);
    if (i.array.empty()) {
        return {"the program went outside an array at " + at + " (index " + n + " of " + slotsText +
                    "), " + after,
                report};
    }
    return {std::string("the program ") + (i.written ? "wrote" : "read") + " outside an array at " +
                at + " (" + i.array + "[" + n + "]), " + after + ": `" + i.array + "` has " +
                slotsText,
            report};
}

// AddressSanitizer's report at line k: "==PID==ERROR: AddressSanitizer: KIND on address ...",
// the access, its stack, until it aborts. Its place is the stack's first frame in the
// checkout.
std::pair<std::string, Lines> addressFault(const Lines& lines, size_t k, const std::string& after,
                                           const SourceLines& source)
{
    Lines report = {lines[k]};
    for (size_t m = k + 1; m < lines.size(); m++) {
        report.push_back(lines[m]);
        if (lines[m].find("==ABORTING") != std::string::npos) {
            break;
        }
    }
    std::string kind = lines[k].substr(lines[k].find(ADDRESS) + ADDRESS.size());
    kind = kind.substr(0, kind.find(' '));
    bool write = k + 1 < lines.size() && lines[k + 1].starts_with("WRITE");
    Place place;
    for (const std::string& frame : report) {
        Place p = placeAtEnd(frame);
        if (trimmed(frame).starts_with("#") && !p.file.empty() && p.file.front() != '/' &&
            p.file.front() != '(') {
            place = p;
            break;
        }
    }
    std::string at =
        place.file.empty() ? "" : " at " + place.file + ":" + std::to_string(place.line);
    std::string code = place.file.empty() ? "" : trimmed(source(place.file, place.line));
    std::string did = kind.ends_with("buffer-overflow")
                          ? std::string(write ? "wrote" : "read") + " outside an array"
                      : kind == "SEGV" ? "used memory that is not its own"
                                       : "used memory wrongly (" + kind + ")";
    return {"the program " + did + at + (code.empty() ? "" : " (`" + code + "`)") + ", " + after,
            report};
}

} // namespace

std::optional<Difference> memoryFault(std::string_view errors, const Lines& trace,
                                      const std::string& top, const SourceLines& source)
{
    const Lines lines = linesOf(fromTop(std::string(errors), top));
    std::string after = "at the start";
    for (const std::string& line : trace) {
        if (scriptEvent(line) && line != "# start") {
            after = "after `" + line.substr(2) + "`";
        }
    }
    for (size_t k = 0; k < lines.size(); k++) {
        const bool undefined = lines[k].find(UNDEFINED) != std::string::npos;
        if (!undefined &&
            !(lines[k].starts_with("==") && lines[k].find(ADDRESS) != std::string::npos)) {
            continue;
        }
        auto [sentence, report] = undefined ? undefinedBehaviour(lines, k, after, source)
                                            : addressFault(lines, k, after, source);
        std::string text;
        for (const std::string& r : report) {
            text += (text.empty() ? "" : "\n") + r;
        }
        return Difference{Miss::Memory, sentence, "", text};
    }
    return std::nullopt;
}

std::string verdict(const std::optional<Difference>& difference, const Exercise& exercise,
                    const Context& context)
{
    if (!difference) {
        return "passed";
    }
    std::string out;
    if (context.earlier != nullptr) {
        const std::string& earlier = context.earlier->name;
        out = "not yet: " + exercise.name + " builds on " + earlier +
              ", which does not pass yet: check it first with tools/exercise check " + earlier +
              "\nWhat " + exercise.name + " found: " + difference->text;
    } else {
        out = "not yet: " + difference->text;
    }
    if (difference->kind == Miss::Picture && !context.pictureAt.empty()) {
        out += "\nThe picture is " + context.pictureAt + ".";
    }
    if (!context.note.empty()) {
        out += "\n" + context.note;
    }
    if (context.earlier == nullptr) {
        out += "\nHint: " + exercise.hint(difference->kind);
    }
    if (!difference->report.empty()) {
        out += "\nThe sanitizer's report:\n" + difference->report;
    }
    return out;
}

} // namespace trace
