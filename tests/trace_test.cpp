// SPDX-License-Identifier: MIT
// The core (trace/) on its own, with no X server: scripts good and bad, the table of keys held
// to Xlib's names, call lines, traces held to expected ones with the kind of each difference,
// the catalogue (the checkout's own too), and the probes on small pictures drawn here.
#include "desktop/posix_fd.h"
#include "trace/call_lines.h"
#include "trace/catalogue.h"
#include "trace/exercise.h"
#include "trace/json.h"
#include "trace/keys.h"
#include "trace/probes.h"
#include "trace/script.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

// Xlib last: its macros (None, Bool) would break GoogleTest's names.
#include <X11/Xlib.h>

using namespace trace;

namespace {

// A command in a line of its own words: verb, button, position, file and keys, and where.
std::string described(const Command& c)
{
    std::string out = std::string(kindName(c.kind)) + " " + std::to_string(c.button) + " " +
                      std::to_string(c.x) + " " + std::to_string(c.y);
    out += c.file.empty() ? "" : " " + c.file;
    for (const trace::Key* k : c.keys) {
        out += " " + std::string(k->name);
    }
    return out + " @" + std::to_string(c.line) + " \"" + c.text + "\"";
}

// The commands are in the form that described() gives, so a change to that form changes the
// strings in the table below as well.
struct GoodScript {
    const char* name;
    std::string text;
    std::vector<std::string> commands;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages, in
// place of the bytes of the struct.
void PrintTo(const GoodScript& s, std::ostream* os)
{
    *os << s.name;
}

class Script : public testing::TestWithParam<GoodScript> {};

// Whole lists are compared, so a command too many, one too few or two out of order fails as a
// wrong field does.
TEST_P(Script, GivesEveryCommand)
{
    std::vector<std::string> got;
    for (const Command& c : parse(GetParam().text, "s.txt")) {
        got.push_back(described(c));
    }
    EXPECT_EQ(got, GetParam().commands);
}

// The numbers sit at the ends of their ranges: button 9, X 32767, width 16384. The verbs stand for
// X's button numbers, so `rclick` gives 3, `mclick` 2 and the wheel 4 and 5. `type` keeps the
// spaces at the end of its line, where `a b ` gives four keys. The byte order mark is a literal of
// its own because a hex escape takes in all hex digits after it, and would swallow the c of
// `click`.
INSTANTIATE_TEST_SUITE_P(
    Trace, Script,
    testing::Values(
        GoodScript{
            "EveryCommand",
            "click 40 250\nrclick 1 2\nmclick 0 0\npress 9 32767 0\nrelease middle 1 1\n"
            "move 5 6\nwheel up\nwheel down\nkey Page_Down\nkey exclam\ntype Hi !\n"
            "resize 16384 1\nshot a-b.png\n",
            {"click 1 40 250 @1 \"click 40 250\"", "click 3 1 2 @2 \"rclick 1 2\"",
             "click 2 0 0 @3 \"mclick 0 0\"", "press 9 32767 0 @4 \"press 9 32767 0\"",
             "release 2 1 1 @5 \"release middle 1 1\"", "move 0 5 6 @6 \"move 5 6\"",
             "wheel 4 0 0 @7 \"wheel up\"", "wheel 5 0 0 @8 \"wheel down\"",
             "key 0 0 0 Page_Down @9 \"key Page_Down\"", "key 0 0 0 exclam @10 \"key exclam\"",
             "type 0 0 0 H i space exclam @11 \"type Hi !\"",
             "resize 0 16384 1 @12 \"resize 16384 1\"", "shot 0 0 0 a-b.png @13 \"shot a-b.png\""}},
        // As a text editor reads them: CR LF ends a line, a byte order mark is no character.
        GoodScript{"CrLfAndByteOrderMark",
                   "\xef\xbb\xbf"
                   "click 1 2\r\n  rclick 3 4\r\ntype a b \r\n",
                   {"click 1 1 2 @1 \"click 1 2\"", "click 3 3 4 @2 \"rclick 3 4\"",
                    "type 0 0 0 a space b space @3 \"type a b \""}},
        GoodScript{"CommentsAndBlankLinesCount",
                   "# one\n\n   \t\n  # four\nmove 1 1",
                   {"move 0 1 1 @5 \"move 1 1\""}},
        GoodScript{"TabsApartWords",
                   "click\t7\t8\ntype\tx",
                   {"click 1 7 8 @1 \"click\t7\t8\"", "type 0 0 0 x @2 \"type\tx\""}},
        GoodScript{"Empty", "", {}}),
    [](const testing::TestParamInfo<GoodScript>& info) { return std::string(info.param.name); });

// The error is the whole message, from the file's name and line to the text found.
struct BadScript {
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const BadScript& s, std::ostream* os)
{
    *os << s.name;
}

class Refused : public testing::TestWithParam<BadScript> {};

TEST_P(Refused, WithItsLineAndWhatWasExpected)
{
    // ADD_FAILURE marks a script that was accepted. An exception of another type is not caught
    // here, so GoogleTest reports it as a failure of its own.
    try {
        parse(GetParam().text, "s.txt");
        ADD_FAILURE() << "parsed";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.what(), GetParam().error);
    }
}

// These are the parts that several messages share. They are written out here rather than taken
// from the parser, so a change of its wording shows up as a failure.
const std::string position = "with whole numbers X, Y from 0 to 32767";
const std::string commands = "expected a command: click, rclick, mclick, press, release, move, "
                             "wheel, key, type, resize, shot, or a # comment";
const std::string size = "expected `resize W H` with whole numbers W, H from 1 to 16384, the "
                         "largest window side the X server takes";
const std::string shot = "expected `shot NAME.png` with a plain file name: no '/', not "
                         "starting with '-'";
const std::string key = "expected `key NAME` with an X keysym name such as Up, F1, Shift_L or "
                        "Escape";
const std::string typed = "expected `type TEXT` with printable ASCII text";

// Numbers are tried one step past their limits: 32768 for a coordinate, 10 for a button, 0 and
// 16385 for a size. In the text found, control characters are shown as escapes, while the two
// bytes of an accented letter stay as they are. The name with a NUL in it gives its length, 12,
// since a plain literal would end at the NUL. The script that is too large is refused as a whole,
// so its message has no line number.
INSTANTIATE_TEST_SUITE_P(
    Trace, Refused,
    testing::Values(
        BadScript{"UnknownCommand", "click 1 1\n# ok\njump 1 2\n",
                  "s.txt:3: " + commands + ", found \"jump 1 2\""},
        BadScript{"MissingCoordinate", "click 10",
                  "s.txt:1: expected `click X Y` " + position + ", found \"click 10\""},
        BadScript{"ExtraCoordinate", "mclick 1 2 3",
                  "s.txt:1: expected `mclick X Y` " + position + ", found \"mclick 1 2 3\""},
        BadScript{"Negative", "click -1 5",
                  "s.txt:1: expected `click X Y` " + position + ", found \"click -1 5\""},
        BadScript{"BeyondX", "move 0 32768",
                  "s.txt:1: expected `move X Y` " + position + ", found \"move 0 32768\""},
        BadScript{"NotANumber", "rclick ten 5",
                  "s.txt:1: expected `rclick X Y` " + position + ", found \"rclick ten 5\""},
        BadScript{"UnknownButton", "press thumb 1 1",
                  "s.txt:1: expected `press BUTTON X Y`, BUTTON one of left, middle, right or "
                  "1 to 9, found \"press thumb 1 1\""},
        BadScript{"ButtonTen", "release 10 1 1",
                  "s.txt:1: expected `release BUTTON X Y`, BUTTON one of left, middle, right "
                  "or 1 to 9, found \"release 10 1 1\""},
        BadScript{"WheelSideways", "wheel left",
                  "s.txt:1: expected `wheel up` or `wheel down`, found \"wheel left\""},
        BadScript{"UnknownKey", "key NoSuchKey", "s.txt:1: " + key + ", found \"key NoSuchKey\""},
        BadScript{"TwoKeys", "key Up Down", "s.txt:1: " + key + ", found \"key Up Down\""},
        BadScript{"NoKey", "key", "s.txt:1: " + key + ", found \"key\""},
        BadScript{"EmptyType", "type", "s.txt:1: " + typed + ", found \"type\""},
        BadScript{"TypeNotAscii", "type caf\xc3\xa9",
                  "s.txt:1: " + typed + ", found \"type caf\xc3\xa9\""},
        BadScript{"TypeTab", "type a\tb", "s.txt:1: " + typed + ", found \"type a\\tb\""},
        BadScript{"ZeroSize", "resize 0 10", "s.txt:1: " + size + ", found \"resize 0 10\""},
        BadScript{"LargerThanXvfbTakes", "resize 16385 10",
                  "s.txt:1: " + size + ", found \"resize 16385 10\""},
        BadScript{"ShotNotPng", "shot picture.jpg",
                  "s.txt:1: " + shot + ", found \"shot picture.jpg\""},
        BadScript{"ShotInADirectory", "shot ../up.png",
                  "s.txt:1: " + shot + ", found \"shot ../up.png\""},
        BadScript{"ShotAbsolute", "shot /x/a.png",
                  "s.txt:1: " + shot + ", found \"shot /x/a.png\""},
        BadScript{"ShotAnOption", "shot -a.png", "s.txt:1: " + shot + ", found \"shot -a.png\""},
        BadScript{"ShotNoName", "shot .png", "s.txt:1: " + shot + ", found \"shot .png\""},
        BadScript{"ShotNul", std::string("shot a\0b.png", 12),
                  "s.txt:1: " + shot + ", found \"shot a\\x00b.png\""},
        // A CR alone is no line end: it is shown, as is any control character.
        BadScript{"LoneCarriageReturn", "click 1 1\r\r\n",
                  "s.txt:1: expected `click X Y` " + position + ", found \"click 1 1\\r\""},
        BadScript{"Escape", "move 1 2\x1b",
                  "s.txt:1: expected `move X Y` " + position + ", found \"move 1 2\\x1b\""},
        BadScript{"LineNumbersAfterCrLf", "click 1 1\r\n\r\nclick 1\r\n",
                  "s.txt:3: expected `click X Y` " + position + ", found \"click 1\""},
        BadScript{"LargerThanAnyScript", std::string(MAX_SCRIPT_BYTES + 1, '#'),
                  "s.txt: the script is larger than 1 MiB, more than any script of events "
                  "needs"}),
    [](const testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

// Xlib's own names for the keysyms, which the table must give alike.
TEST(KeyTable, EachNameIsXlibsForItsKeysym)
{
    // Names must be unique, but keysyms need not be: Prior and Page_Up are two names of one
    // keysym, and a script may use either.
    std::set<std::string_view> names;
    for (const trace::Key& k : keys()) {
        EXPECT_TRUE(names.insert(k.name).second) << k.name << " twice";
        // Xlib wants a string ended by a NUL, which a string_view does not promise, hence the
        // copy.
        EXPECT_EQ(XStringToKeysym(std::string(k.name).c_str()), k.keysym) << k.name;
        // The lookup must give the table's own entry, not an equal one, so addresses are compared.
        EXPECT_EQ(keyNamed(k.name), &k);
    }
    EXPECT_EQ(keyNamed("NoSuchKey"), nullptr);
}

TEST(KeyTable, EveryNameAScriptTakesIsThere)
{
    // This list is written by hand, apart from the table, so that a name dropped from the table is
    // noticed. The test before this one goes through the names that are there and cannot miss one
    // that is gone.
    std::vector<std::string> wanted = {
        "Up",        "Down",        "Left",   "Right",   "Prior",   "Next",        "Page_Up",
        "Page_Down", "Home",        "End",    "Insert",  "Delete",  "BackSpace",   "Return",
        "KP_Enter",  "Tab",         "Escape", "Shift_L", "Shift_R", "Control_L",   "Control_R",
        "Alt_L",     "Alt_R",       "Meta_L", "Meta_R",  "Super_L", "Super_R",     "Caps_Lock",
        "Num_Lock",  "Scroll_Lock", "Pause",  "Print",   "KP_Add",  "KP_Subtract", "KP_Multiply",
        "KP_Divide", "KP_Decimal",  "space",  "exclam",  "comma",   "at",          "asciitilde"};
    for (int n = 1; n <= 24; n++) {
        wanted.push_back("F" + std::to_string(n));
    }
    for (char c = '0'; c <= '9'; c++) {
        wanted.push_back(std::string("KP_") + c);
        wanted.push_back(std::string(1, c));
    }
    for (char c = 'a'; c <= 'z'; c++) {
        wanted.push_back(std::string(1, c));
        // The distance from 'a' carries over to 'A': for c = 'c' it is 2, which gives 'C'.
        wanted.push_back(std::string(1, static_cast<char>(c - 'a' + 'A')));
    }
    for (const std::string& name : wanted) {
        EXPECT_NE(keyNamed(name), nullptr) << name;
    }
}

// Every printable character is typed by the key of that keysym, with Shift where a US keyboard
// needs it, and shares its DOM key with the character typed without Shift there.
TEST(KeyTable, EachPrintableCharacterHasItsKeyOnAUsKeyboard)
{
    // The 47 characters that need Shift on a US keyboard: 21 signs and the 26 capitals. The other
    // 48 of the 95 printable ones, space among them, are typed without it.
    const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // From a key's DOM code to the character it types without Shift. The first loop fills it
    // completely before the second reads it, because '!' (0x21) comes before '1' (0x31), the
    // character it shares a key with.
    std::map<std::string_view, char> unshiftedOn;
    for (char c = 0x20; c < 0x7f; c++) {
        const trace::Key* k = keyTyping(c);
        // ASSERT rather than EXPECT, as the lines below read through the pointer.
        ASSERT_NE(k, nullptr) << int(c);
        EXPECT_EQ(k->text, c);
        // For printable ASCII, the X keysym has the same number as the character.
        EXPECT_EQ(k->keysym, static_cast<unsigned long>(c)) << k->name;
        EXPECT_EQ(k->shift, shifted.find(c) != std::string::npos) << k->name;
        if (!k->shift) {
            unshiftedOn[k->code] = c;
        }
    }
    for (char c : shifted) {
        const trace::Key* k = keyTyping(c);
        // Followed for '!': its code is Digit1, under which the first loop stored '1', and both
        // must then have key code 49. The count comes first because operator[] would add an empty
        // entry for a code that is not there.
        ASSERT_TRUE(unshiftedOn.count(k->code)) << k->name;
        EXPECT_EQ(keyTyping(unshiftedOn[k->code])->keyCode, k->keyCode) << k->name;
    }
    // The characters just outside the printable range have no typing key. Tab is still a key by
    // name, for `key Tab`.
    EXPECT_EQ(keyTyping('\t'), nullptr);
    EXPECT_EQ(keyTyping('\x7f'), nullptr);
}

TEST(KeyTable, KeyCodesAreThoseEmscriptensToolkitReads)
{
    // A few of each sort, not the whole table. A letter's code is that of its capital, so `A` and
    // `a` both give 65. The function keys count up from 112, so F24 is 112 + 23 = 135. The
    // keypad's 0 is 96, apart from the digit row, where 1 is 49.
    const std::map<std::string, std::pair<std::string, int>> some = {
        {"Up", {"ArrowUp", 38}},
        {"F1", {"F1", 112}},
        {"F24", {"F24", 135}},
        {"Escape", {"Escape", 27}},
        {"Shift_L", {"ShiftLeft", 16}},
        {"A", {"KeyA", 65}},
        {"a", {"KeyA", 65}},
        {"1", {"Digit1", 49}},
        {"KP_0", {"Numpad0", 96}},
        {"BackSpace", {"Backspace", 8}},
        {"Delete", {"Delete", 46}},
        {"comma", {"Comma", 188}},
        {"Return", {"Enter", 13}},
        {"Page_Up", {"PageUp", 33}},
        {"Super_R", {"MetaRight", 92}}};
    for (const auto& [name, want] : some) {
        const trace::Key* k = keyNamed(name);
        ASSERT_NE(k, nullptr) << name;
        EXPECT_EQ(std::make_pair(std::string(k->code), k->keyCode), want) << name;
    }
}

TEST(CallLines, AreTakenApartAtTheirCommas)
{
    // A comma inside quotes belongs to the argument, and an escaped quote does not end it:
    // `keyboard(',', 1, 2)` has three arguments, not four. The last three lines are no calls: one
    // has text after its bracket, one is a position line, and `idle()` has the form of a call but
    // not a name that is taken as one.
    const std::vector<std::pair<std::string, std::optional<Call>>> cases = {
        {"mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 40, 250)",
         Call{"mouse", {"GLUT_LEFT_BUTTON", "GLUT_DOWN", "40", "250"}}},
        {"keyboard(',', 1, 2)", Call{"keyboard", {"','", "1", "2"}}},
        {"keyboard('\\'', 1, 2)", Call{"keyboard", {"'\\''", "1", "2"}}},
        {"keyboard(', ', 1, 2)", Call{"keyboard", {"', '", "1", "2"}}},
        {"keyboard(27, 0, 0)", Call{"keyboard", {"27", "0", "0"}}},
        {"display()", Call{"display", {}}},
        {"passiveMotion(3, 4)", Call{"passiveMotion", {"3", "4"}}},
        {"display() called...", std::nullopt},
        {"40 250 -> 40 50", std::nullopt},
        {"idle()", std::nullopt}};
    for (const auto& [line, want] : cases) {
        std::optional<Call> got = readCall(line);
        // The two must agree on whether there is a call before either is opened; reading an empty
        // optional is undefined.
        ASSERT_EQ(got.has_value(), want.has_value()) << line;
        if (got) {
            EXPECT_EQ(got->name, want->name) << line;
            EXPECT_EQ(got->args, want->args) << line;
        }
        // The short test must agree with the full reading for each line of the table.
        EXPECT_EQ(isCallLine(line), want.has_value()) << line;
    }
    // Call lines go, while the redraw's own line stays although it also begins with `display()`.
    EXPECT_EQ(withoutCalls({"display()", "display() called...", "reshape(1, 2)", "a"}),
              (Lines{"display() called...", "a"}));
}

// REDRAW as a std::string, short enough for the lists of lines below.
const std::string R(REDRAW);

TEST(Traces, RunsOfRedrawsFoldIntoOne)
{
    // A call line between two redraws is folded away with the second: `display()`, R, `display()`,
    // R leaves one pair. Any other line ends the run, be it something the program wrote or the `#`
    // line of an event, so redraws of different events stay apart.
    const std::vector<std::pair<Lines, Lines>> cases = {
        {{"a", R, R, R, "b", R}, {"a", R, "b", R}},
        {{"display()", R, "display()", R, "x"}, {"display()", R, "x"}},
        {{R, "display()", R, R}, {R}},
        {{"display()", "drawn", "display()", R}, {"display()", "drawn", "display()", R}},
        {{"# e", R, "# f", R}, {"# e", R, "# f", R}},
        {{}, {}}};
    for (const auto& [trace, folded] : cases) {
        EXPECT_EQ(foldRedraws(trace), folded);
    }
    // A carriage return before the line feed is dropped, an empty line counts as a line, and the
    // last one needs no line feed.
    EXPECT_EQ(linesOf("a\r\nb\n\nc"), (Lines{"a", "b", "", "c"}));
}

// A picture of black in drawing space (y up), with dots and lines drawn into it.
struct Canvas {
    // The size must stay declared before the pixels: members are initialised in order, and the
    // default below uses both numbers. `Canvas{80, 60}` thus starts with 4800 black pixels.
    int width, height;
    std::vector<Rgb> pixels = std::vector<Rgb>(static_cast<size_t>(width * height));

    void set(int x, int y, Rgb c)
    {
        // Points outside are skipped, so dots and lines may cross the edges.
        if (x >= 0 && y >= 0 && x < width && y < height) {
            // Rows are stored from the top while y counts from the bottom, so y is turned over. On
            // a canvas of 40 by 30, (2, 3) is in row 30 - 1 - 3 = 26, at index 26 * 40 + 2 = 1042.
            pixels[static_cast<size_t>((height - 1 - y) * width + x)] = c;
        }
    }
    void dot(Point p, int side, Rgb c)
    {
        // The halving is in whole numbers. Side 5 at 15 covers 13 to 17, evenly about the centre;
        // side 6 covers 12 to 17, one more to the left and below. The messages expected further
        // down rest on these bounds.
        for (int j = p.y - side / 2; j < p.y - side / 2 + side; j++) {
            for (int i = p.x - side / 2; i < p.x - side / 2 + side; i++) {
                set(i, j, c);
            }
        }
    }
    void line(Point a, Point b, Rgb c)
    {
        // One step per pixel along the longer axis leaves no gap: from (15, 15) to (70, 25) there
        // are 55 steps, each moving x by 1 and y by 10/55.
        int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int k = 0; k <= steps; k++) {
            // Two equal points give 0 steps; the test avoids dividing by it and one pixel is
            // drawn.
            double t = steps ? double(k) / steps : 0;
            set(int(std::lround(a.x + t * (b.x - a.x))), int(std::lround(a.y + t * (b.y - a.y))),
                c);
        }
    }
    // The program's scene: the strip, then a dot at each point.
    Canvas& scene(const std::vector<Point>& points, int side, Rgb dotColour, Rgb lineColour,
                  bool closed = false)
    {
        // Starting at 1 pairs each point with the one before it, so no point or a single one draws
        // no line.
        for (size_t k = 1; k < points.size(); k++) {
            line(points[k - 1], points[k], lineColour);
        }
        // A closed scene needs at least one point, since front() and back() of an empty list are
        // undefined.
        if (closed) {
            line(points.back(), points.front(), lineColour);
        }
        // Dots go on after the lines, as they must cover the ends of the lines; otherwise pixels
        // inside a dot would have the line's colour.
        for (Point p : points) {
            dot(p, side, dotColour);
        }
        // Returning the canvas lets a test write `Canvas{80, 60}.scene(...).image()`. The canvas
        // is then a temporary, so the reference must not be kept past that statement.
        return *this;
    }
    Image image() const { return Image(width, height, pixels); }
};

// Dot size, dot colour and line colour. Colours here run from 0 to 1 per channel, as in the
// program's settings, while an Rgb runs from 0 to 255.
const SceneSettings settings = {5, {1, 0, 0}, {0, 1, 0}};
const Rgb red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
// Three points, so that there are two segments drawn and one pair, last to first, that must stay
// open.
const std::vector<Point> three = {{15, 15}, {70, 25}, {40, 50}};

std::string firstProblem(const Image& image, const std::vector<Point>& points,
                         const SceneSettings& with = settings)
{
    std::string problems = sceneProblems(image, points, with);
    // Problems come one to a line. With none, find() gives npos and substr() returns the whole
    // text, which is empty.
    return problems.substr(0, problems.find('\n'));
}

TEST(Probes, FindNothingWrongWithTheSceneDrawn)
{
    // The size and colours drawn agree with the settings handed in each time, so any problem
    // reported is a false alarm of the probes. The scene with no points tries the background
    // alone.
    EXPECT_EQ(sceneProblems(Canvas{40, 30}.image(), {}, settings), "");
    EXPECT_EQ(sceneProblems(Canvas{80, 60}.scene(three, 5, red, green).image(), three, settings),
              "");
    EXPECT_EQ(sceneProblems(Canvas{80, 60}.scene(three, 3, red, green).image(), three,
                            {3, {1, 0, 0}, {0, 1, 0}}),
              "");
    // The settings' colours, whatever they are.
    EXPECT_EQ(sceneProblems(Canvas{80, 60}.scene(three, 5, blue, red).image(), three,
                            {5, {0, 0, 1}, {1, 0, 0}}),
              "");
}

TEST(Probes, SayWhatIsWrongFirst)
{
    // Two wrong pixels on a black picture. The case that uses this takes the whole report, not its
    // first line, to show that the second pixel is not listed.
    Canvas grey{40, 30};
    grey.set(2, 3, {128, 128, 128});
    grey.set(30, 20, {128, 128, 128});
    // The positions follow from the dot's size. A dot of 5 at (40, 50) starts at (38, 48), the
    // first place found without red when the dot is missing. With a size of 7 in the settings, the
    // dot at (15, 15) should start at 12, but the one drawn with 5 starts at 13, so (12, 12)
    // fails.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {firstProblem(Canvas{80, 60}.scene({three[0], three[1]}, 5, red, green).image(), three),
         "no red at (38, 48) in the dot at (40, 50)"},
        {firstProblem(Canvas{80, 60}.scene(three, 6, red, green).image(), three),
         "the dot at (15, 15) is 6 pixels across, not 5"},
        {firstProblem(Canvas{80, 60}.scene(three, 5, red, {}).image(), three),
         "no green in the middle of the segment (15, 15) to (70, 25)"},
        {firstProblem(Canvas{80, 60}.scene(three, 5, red, green, true).image(), three),
         "green in the middle of (40, 50) to (15, 15): the strip must not be closed"},
        {firstProblem(Canvas{80, 60}.scene(three, 5, blue, green).image(), three),
         "no red at (13, 13) in the dot at (15, 15)"},
        {firstProblem(Canvas{80, 60}.scene(three, 5, red, green).image(), three,
                      {7, {1, 0, 0}, {0, 1, 0}}),
         "no red at (12, 12) in the dot at (15, 15)"},
        // One background probe that fails is enough.
        {sceneProblems(grey.image(), {}, settings),
         "background at (2, 3) is not black but rgb(128, 128, 128)\n"}};
    for (const auto& [got, want] : cases) {
        EXPECT_EQ(got, want);
    }
}

TEST(Probes, ToleranceIsWithinEachChannel)
{
    // The limits on both sides: a channel may be 54 away from a full dot or line colour, as 201 is
    // from 255, but not 55, as 200 is. For black, 39 passes and 40 does not.
    EXPECT_TRUE(isRed({201, 54, 54}, settings));
    EXPECT_FALSE(isRed({200, 0, 0}, settings));
    EXPECT_FALSE(isRed({255, 55, 0}, settings));
    EXPECT_TRUE(isGreen({54, 201, 0}, settings));
    EXPECT_TRUE(isBlack({39, 39, 39}));
    EXPECT_FALSE(isBlack({0, 40, 0}));
    // A picture of 2 by 2 needs four pixels; three are refused at once rather than read past their
    // end later.
    EXPECT_THROW(Image(2, 2, std::vector<Rgb>(3)), std::invalid_argument);
}

// The expected side of the comparisons below. Its `# picture` line is not part of the trace: it
// says which dots the picture of that name must show.
const std::string expectedText = "# start\n"
                                 "reshape() called...\n"
                                 "display() called...\n"
                                 "# click 40 250\n"
                                 "40 250 -> 40 50\n"
                                 "display() called...\n"
                                 "# shot one.png\n"
                                 "# wrote one.png (80 x 60)\n"
                                 "# picture one.png: 40 10\n"
                                 "# key Escape\n"
                                 "escape pressed\n";

// Without a kind, the trace must be accepted, and the text is not looked at.
struct Case {
    const char* name;
    Lines trace;
    std::optional<Miss> kind;
    std::string text;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Difference : public testing::TestWithParam<Case> {};

// The program's side, equal to the expected text without its `# picture` line. The cases below
// change it by index: 3 is the click, 4 its position line, 5 its redraw, 6 the shot, 8 the key and
// 9 the last line.
const Lines traced = {"# start",        "reshape() called...",       R,
                      "# click 40 250", "40 250 -> 40 50",           R,
                      "# shot one.png", "# wrote one.png (80 x 60)", "# key Escape",
                      "escape pressed"};

// Makes a changed copy of a trace: without a line, the one at `at` is removed; with a line, it is
// put in before `at`, or in place of what is there if `replace` is set. Inserting at the size of
// the list, 10 for the trace above, appends; removing needs a line that exists.
Lines with(Lines lines, size_t at, std::optional<std::string> line, bool replace = false)
{
    if (replace || !line) {
        lines.erase(lines.begin() + static_cast<long>(at));
    }
    if (line) {
        lines.insert(lines.begin() + static_cast<long>(at), *line);
    }
    return lines;
}

TEST_P(Difference, IsTheFirstWithTheEventBeforeIt)
{
    // One dot and so no line, at the place that the `# picture` line of the expected text names.
    Image drawn = Canvas{80, 60}.scene({{40, 10}}, 5, red, green).image();
    Image empty = Canvas{80, 60}.image();
    // The case called `Picture` is recognised by its name and given the black picture, its trace
    // being the unchanged one. Renaming that case here or in the table would give it the right
    // picture and make it fail.
    const bool pictureOfNothing = std::string(GetParam().name) == "Picture";
    // Hands out pointers to the two pictures above, which outlive the call, and a null pointer for
    // any other file name.
    auto pictures = [&](const std::string& file) -> const Image* {
        return file == "one.png" ? (pictureOfNothing ? &empty : &drawn) : nullptr;
    };
    auto difference = firstDifference(readExpected(expectedText, "expected.txt"), GetParam().trace,
                                      pictures, settings);
    // Whether there is a difference must agree before the kind and text are read from either
    // optional.
    ASSERT_EQ(difference.has_value(), GetParam().kind.has_value());
    if (difference) {
        EXPECT_EQ(difference->kind, *GetParam().kind);
        EXPECT_EQ(difference->text, GetParam().text);
    }
}

// Nested changes run from the inside out, and each index counts in the list as it then is:
// removing index 4 twice takes the position line and then the redraw that moved up into its place.
// The same wrong spot is named differently by what stands there. Another line in place of the
// expected one is Differs, a redraw or the next event there is Missing, and a line added before
// what was expected is Extra.
INSTANTIATE_TEST_SUITE_P(
    Trace, Difference,
    testing::Values(
        Case{"None", traced, std::nullopt, ""},
        Case{"NoneWithMoreRedraws", with(with(traced, 5, R), 2, R), std::nullopt, ""},
        // The toolkit may handle the pointer's move and the button of one command apart.
        Case{"NoneWithARedrawBeforeTheFirstLine", with(traced, 4, R), std::nullopt, ""},
        Case{"Differs", with(traced, 4, "40 250 -> 40 51", true), Miss::Differs,
             "after `click 40 250`, the program wrote `40 250 -> 40 51`; expected "
             "`40 250 -> 40 50`"},
        Case{"MissingBeforeARedraw", with(traced, 4, std::nullopt), Miss::Missing,
             "after `click 40 250`, the program wrote `display() called...`; expected "
             "`40 250 -> 40 50`"},
        Case{"MissingBeforeAnEvent", with(with(traced, 4, std::nullopt), 4, std::nullopt),
             Miss::Missing,
             "after `click 40 250`, the program wrote nothing more before `shot one.png`; "
             "expected `40 250 -> 40 50`"},
        Case{"MissingAtTheEnd", with(traced, 9, std::nullopt), Miss::Missing,
             "after `key Escape`, the program wrote nothing more; expected `escape pressed`"},
        Case{"ARedrawMissingBeforeAnEvent", with(traced, 5, std::nullopt), Miss::Missing,
             "after `click 40 250`, the program wrote nothing more before `shot one.png`; "
             "expected `display() called...`"},
        Case{"ExtraBeforeARedraw", with(traced, 5, "hello"), Miss::Extra,
             "after `click 40 250`, the program wrote `hello`; expected `display() called...`"},
        Case{"ExtraWithARedrawAfterIt", with(with(traced, 4, R), 4, "hello"), Miss::Extra,
             "after `click 40 250`, the program wrote `hello`; expected `40 250 -> 40 50`"},
        // A line of the script is never shown as what the program should write.
        Case{"ExtraBeforeAnEvent", with(traced, 6, "hello"), Miss::Extra,
             "after `click 40 250`, the program wrote `hello`; expected nothing more before "
             "`shot one.png`"},
        Case{"ExtraAtTheEnd", with(traced, 10, "hello"), Miss::Extra,
             "after `key Escape`, the program wrote `hello`; expected nothing more"},
        Case{"EndedEarly",
             with(with(traced, 9, std::nullopt), 8,
                  "# the program has ended; the rest of the script is not played", true),
             Miss::Missing,
             "after `shot one.png`, the program ended; expected nothing more "
             "before `key Escape`"},
        Case{"Picture", traced, Miss::Picture,
             "at `shot one.png`, expected a dot at (40, 10) (x from the left, y up from the "
             "bottom); the picture shows no dot"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A picture that differs is said as the dots expected and those it shows, or, where those are
// the same, as the first probe that fails.
TEST(Traces, APictureIsSaidAsTheDotsExpectedAndShown)
{
    const std::vector<Point> two = {{20, 15}, {60, 45}};
    // The trace is a single shot and nothing else, so the picture is the one thing that can
    // differ. An empty result means no difference.
    auto said = [&](const Image& image, const std::string& expected) {
        Image kept = image;
        auto difference = firstDifference(
            readExpected("# shot a.png\n" + expected, "e"), {"# shot a.png"},
            [&](const std::string&) { return &kept; }, settings);
        return difference ? difference->text : "";
    };
    const std::string where = " (x from the left, y up from the bottom); the picture shows ";
    EXPECT_EQ(said(Canvas{80, 60}.scene(two, 5, red, green).image(), "# picture a.png: 20 15\n"),
              "at `shot a.png`, expected a dot at (20, 15)" + where +
                  "dots at (20, 15) and (60, 45)");
    // The dots agree, but the line was drawn in black, so the message turns from the dots to the
    // first probe that fails.
    EXPECT_EQ(
        said(Canvas{80, 60}.scene(two, 5, red, {}).image(), "# picture a.png: 20 15, 60 45\n"),
        "at `shot a.png`, expected dots at (20, 15) and (60, 45), joined in that order by a "
        "line" +
            where + "them, but no green in the middle of the segment (20, 15) to (60, 45)");
    EXPECT_EQ(
        said(Canvas{80, 60}.scene({{30, 30}}, 5, red, green).image(), "# picture a.png: none\n"),
        "at `shot a.png`, expected no dot" + where + "a dot at (30, 30)");
    // The dots are found from the pixels alone, without being told where to look. A sum of 0 means
    // that both coordinates are exact.
    std::vector<Point> dots = dotsIn(Canvas{80, 60}.scene(two, 5, red, green).image(), settings);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(std::abs(dots[0].x - 20) + std::abs(dots[0].y - 15), 0);
    EXPECT_EQ(std::abs(dots[1].x - 60) + std::abs(dots[1].y - 45), 0);
}

// The sanitizers' reports, as gcc's and clang's runtimes print them, said at the learner's
// line: which array, which slot, written or read, after which event.
TEST(Traces, AMemoryFaultIsSaidAtItsLine)
{
    // Where the checkout lies. The reports carry full paths; the sentences and reports expected
    // below have this part cut off.
    const std::string top = "/home/me/glut-events";
    const std::map<std::string, std::vector<std::string>> files = {
        {"src/mouse.cpp",
         {"void motion(int x, int y)", "{", "    if (leftHeld) {",
          "        pointX[pointCount - 1] = x;", "        y = pointY[-1];"}}};
    // Line numbers count from 1. An unknown file, or a line outside it, gives an empty text
    // instead of reading past the list.
    auto source = [&](const std::string& file, int line) {
        auto found = files.find(file);
        return found == files.end() || line < 1 || static_cast<size_t>(line) > found->second.size()
                   ? std::string()
                   : found->second[static_cast<size_t>(line - 1)];
    };
    // The last event played is `move 120 120`, the one the sentences must name, not the press
    // before it.
    const Lines trace = {"# start", "reshape() called...", R, "# press left 50 50",
                         "# move 120 120"};
    // Two frames: one in the checkout, which gives the place, and one in a library, whose path has
    // to stay whole in the report.
    const std::string stack = "    #0 0x55 in motion(int, int) " + top +
                              "/src/mouse.cpp:4\n"
                              "    #1 0x7f in glutMainLoop (/lib/libglut.so.3+0x259a0)\n";
    // The errors go in; the sentence and the report are what must come out. An empty report is not
    // compared.
    struct Fault {
        std::string errors, sentence, report;
    };
    // In the first report, column 30 is the closing bracket of `pointX[pointCount - 1]`; in the
    // second, column 13 is the p of `pointY`. Both must lead to the array's name. The slot -1 and
    // the 8 slots come from the message, `int [8]` giving 0 to 7. AddressSanitizer's reports name
    // no slot, so the line of source is quoted instead. Lines before and after the sanitizer's
    // own, such as the replay's, are left out of the report.
    const std::vector<Fault> faults = {
        {"glut-events-replay: the program did not settle in time\n" + top +
             "/src/mouse.cpp:4:30: runtime error: index -1 out of bounds for type 'int [8]'\n" +
             stack + "glut-events ended with exit status 1\n",
         "the program wrote outside an array at src/mouse.cpp:4 (pointX[-1]), after `move 120 "
         "120`: `pointX` has 8 slots, 0 to 7",
         "src/mouse.cpp:4:30: runtime error: index -1 out of bounds for type 'int [8]'\n"
         "    #0 0x55 in motion(int, int) src/mouse.cpp:4\n"
         "    #1 0x7f in glutMainLoop (/lib/libglut.so.3+0x259a0)"},
        // The column at the array's name (clang's), and a read.
        {top + "/src/mouse.cpp:5:13: runtime error: index -1 out of bounds for type 'int[8]'\n",
         "the program read outside an array at src/mouse.cpp:5 (pointY[-1]), after `move 120 "
         "120`: `pointY` has 8 slots, 0 to 7",
         "src/mouse.cpp:5:13: runtime error: index -1 out of bounds for type 'int[8]'"},
        {"==7==ERROR: AddressSanitizer: global-buffer-overflow on address 0x5 at pc 0x6\n"
         "WRITE of size 4 at 0x5 thread T0\n" +
             stack + "SUMMARY: AddressSanitizer: global-buffer-overflow\n==7==ABORTING\nafter\n",
         "the program wrote outside an array at src/mouse.cpp:4 (`pointX[pointCount - 1] = x;`), "
         "after `move 120 120`",
         "==7==ERROR: AddressSanitizer: global-buffer-overflow on address 0x5 at pc 0x6\n"
         "WRITE of size 4 at 0x5 thread T0\n"
         "    #0 0x55 in motion(int, int) src/mouse.cpp:4\n"
         "    #1 0x7f in glutMainLoop (/lib/libglut.so.3+0x259a0)\n"
         "SUMMARY: AddressSanitizer: global-buffer-overflow\n==7==ABORTING"},
        {"==7==ERROR: AddressSanitizer: SEGV on unknown address 0x0\nThe signal is caused by a "
         "READ memory access.\n" +
             stack,
         "the program used memory that is not its own at src/mouse.cpp:4 (`pointX[pointCount - "
         "1] = x;`), after `move 120 120`",
         ""},
        {top + "/src/mouse.cpp:3:5: runtime error: signed integer overflow: 2147483647 + 1\n",
         "the program did what C++ leaves undefined at src/mouse.cpp:3 (`if (leftHeld) {`), after "
         "`move 120 120`: signed integer overflow: 2147483647 + 1",
         ""}};
    for (const Fault& f : faults) {
        auto fault = memoryFault(f.errors, trace, top, source);
        ASSERT_TRUE(fault.has_value()) << f.errors;
        EXPECT_EQ(fault->kind, Miss::Memory);
        EXPECT_EQ(fault->text, f.sentence);
        if (!f.report.empty()) {
            EXPECT_EQ(fault->report, f.report);
        }
    }
    // An ordinary message of the replay, with no sanitizer's report in it, must not be taken for a
    // memory fault.
    EXPECT_FALSE(memoryFault("glut-events-replay: the program did not settle in time\n", trace, top,
                             source));
}

TEST(Traces, APictureNotTakenOrNotReadIsAFault)
{
    // Answers that no picture was taken, whatever the name. The trace itself agrees with the
    // expected text, so the missing picture is what ends the comparison. It is thrown, not
    // returned as a difference, because a picture that cannot be looked at says nothing about the
    // learner's program.
    auto none = [](const std::string&) -> const Image* { return nullptr; };
    EXPECT_THROW(firstDifference(readExpected(expectedText, "e.txt"), traced, none, settings),
                 std::runtime_error);
    try {
        // A point needs two numbers; the single 1 must be refused and not read with a y of 0.
        readExpected("# picture a.png: 1\n", "e.txt");
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "e.txt: cannot read the points of \"# picture a.png: 1\"");
    }
    // Picture lines leave the trace and go into a list of their own, in order. `none` is a picture
    // with no dots, which is still checked, unlike a shot that has no picture line.
    Expected read = readExpected("a\n# picture a.png: none\n# picture b.png: 1 2, 3 4\n", "e");
    EXPECT_EQ(read.trace, Lines{"a"});
    ASSERT_EQ(read.pictures.size(), 2u);
    EXPECT_TRUE(read.pictures[0].points.empty());
    EXPECT_EQ(read.pictures[1].points.size(), 2u);
    EXPECT_EQ(read.pictures[1].points[1].y, 4);
}

// Both line endings are used, and two spaces after `any` that must not become part of the hint.
// The first exercise relies on `any` for all kinds but picture; the second names each of the five
// kinds and so needs no `any`.
const std::string catalogueText = "# the exercises\r\n"
                                  "exercise one\r\n"
                                  "summary the first\r\n"
                                  "hint any  do it\r\n"
                                  "hint picture look at it\r\n"
                                  "\r\n"
                                  "exercise two-2\n"
                                  "summary the second\n"
                                  "hint differs a\n"
                                  "hint missing b\n"
                                  "hint extra c\n"
                                  "hint picture d\n"
                                  "hint memory e\n";

TEST(Catalogue, GivesTheExercisesInOrderWithAHintForEachKind)
{
    std::vector<Exercise> all = readCatalogue(catalogueText, "c.txt");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "one");
    EXPECT_EQ(all[0].summary, "the first");
    // There is no hint for `differs` in the first exercise, so `any` answers; a hint for the kind
    // itself, as for picture, goes before it.
    EXPECT_EQ(all[0].hint(Miss::Differs), "do it");
    EXPECT_EQ(all[0].hint(Miss::Picture), "look at it");
    EXPECT_EQ(all[1].hint(Miss::Missing), "b");
    // The address shows that the entry of the list itself is given, not a copy, so the list must
    // outlive the reference.
    EXPECT_EQ(&exerciseNamed(all, "two-2"), &all[1]);
    EXPECT_EQ(verdict(std::nullopt, all[0]), "passed");
    // The type is written with its namespace because plain `Difference` is the test class above.
    EXPECT_EQ(verdict(trace::Difference{Miss::Extra, "x"}, all[1]), "not yet: x\nHint: c");
    // The order is fixed: what differs, where the picture is kept, the note, and the hint last.
    EXPECT_EQ(verdict(trace::Difference{Miss::Picture, "y", "a.png"}, all[0],
                      {.pictureAt = "kept in p/a.png", .note = "(a note)"}),
              "not yet: y\nThe picture is kept in p/a.png.\n(a note)\nHint: look at it");
    // A sanitizer's report is long, so it follows the hint. This exercise has no hint for memory
    // and falls back on `any`.
    EXPECT_EQ(verdict(trace::Difference{Miss::Memory, "z", "", "report\nof it"}, all[0]),
              "not yet: z\nHint: do it\nThe sanitizer's report:\nreport\nof it");
    // An earlier exercise that does not pass comes first, and this one's hint not at all.
    EXPECT_EQ(verdict(trace::Difference{Miss::Extra, "x"}, all[1], {.earlier = &all[0]}),
              "not yet: two-2 builds on one, which does not pass yet: check it first with "
              "tools/exercise check one\nWhat two-2 found: x");
    try {
        exerciseNamed(all, "three");
        ADD_FAILURE() << "found";
    } catch (const CatalogueError& e) {
        // what() gives a C string here, so the texts are compared with STREQ and not as pointers.
        EXPECT_STREQ(e.what(), "no exercise \"three\"; there are: one two-2");
    }
}

TEST(Catalogue, IsRefusedWithTheLineThatIsWrong)
{
    // The end of one message, held here to keep its line in the table short.
    const std::string all = " (or any) of `exercise a`, found \"exercise a\"";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"summary x\n", "c.txt:1: expected `exercise NAME` first, found \"summary x\""},
        {"exercise A\n", "c.txt:1: expected `exercise NAME`, NAME of lower-case letters, digits "
                         "and dashes, found \"exercise A\""},
        {"exercise a/b\n", "c.txt:1: expected `exercise NAME`, NAME of lower-case letters, "
                           "digits and dashes, found \"exercise a/b\""},
        {"exercise a\nsummary s\nhint any h\nexercise a\n",
         "c.txt:4: expected a name that no other exercise has, found \"exercise a\""},
        {"exercise a\nhint any h\n",
         "c.txt:1: expected a summary of `exercise a`, found \"exercise a\""},
        {"exercise a\nsummary s\nhint differs h\n",
         "c.txt:1: expected a hint for the kind missing" + all},
        {"exercise a\nsummary s\nhint sideways h\n",
         "c.txt:3: expected `hint KIND TEXT`, KIND one of any, differs, missing, extra, "
         "picture, memory, found \"hint sideways h\""},
        {"exercise a\nsummary s\nhint any\n",
         "c.txt:3: expected `hint KIND TEXT`, KIND one of any, differs, missing, extra, "
         "picture, memory, found \"hint any\""},
        {"exercise a\nsummary s\nsummary t\n",
         "c.txt:3: expected `exercise NAME`, one `summary TEXT`, `hint KIND TEXT` or a # "
         "comment, found \"summary t\""},
        {"exercise a\nsummary s\nhint any h\n task\t\n",
         "c.txt:4: expected `exercise NAME`, one `summary TEXT`, `hint KIND TEXT` or a # "
         "comment, found \" task\\t\""},
        {"# nothing\n", "c.txt:1: expected at least one `exercise NAME`, found \"\""}};
    for (const auto& [text, error] : cases) {
        try {
            readCatalogue(text, "c.txt");
            ADD_FAILURE() << "read: " << text;
        } catch (const CatalogueError& e) {
            EXPECT_EQ(e.what(), error);
        }
    }
}

// The checkout's catalogue: every exercise's files there, each readable, the hints in the
// catalogue alone, and the reference and wrong solutions beside the tests.
TEST(Catalogue, TheCheckoutsOwnNamesEveryExerciseThatIsThere)
{
    const std::string top = GLUT_EVENTS_CHECKOUT;
    const std::string path = top + "/exercises/catalogue.txt";
    std::vector<Exercise> all = readCatalogue(desktop::readFile(path), path);
    // The folders on disk and the names in the catalogue are gathered apart and compared at the
    // end, which catches an exercise folder that the catalogue does not list.
    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(top + "/exercises")) {
        if (entry.is_directory()) {
            folders.insert(entry.path().filename());
        }
    }
    std::set<std::string> listed;
    for (const Exercise& e : all) {
        listed.insert(e.name);
        const std::string folder = top + "/exercises/" + e.name;
        // The same parser as the one tested above reads each script, so a misspelt command in an
        // exercise fails here, with the exercise's name, and needs no X server to be found.
        EXPECT_NO_THROW(parse(desktop::readFile(folder + "/script.txt"), "script.txt")) << e.name;
        Expected expected = readExpected(desktop::readFile(folder + "/expected.txt"), e.name);
        // An empty expected trace would hold nothing to compare the program's lines with.
        EXPECT_FALSE(expected.trace.empty()) << e.name;
        // The hint is given with the verdict, once a check has failed; in the task it would be
        // read beforehand.
        EXPECT_EQ(desktop::readFile(folder + "/task.md").find("Hint:"), std::string::npos)
            << e.name;
        for (const char* patch : {"solution.patch", "wrong.patch"}) {
            EXPECT_TRUE(std::filesystem::exists(top + "/tests/exercises/" + e.name + "/" + patch))
                << e.name << " " << patch;
        }
    }
    EXPECT_EQ(listed, folders);
}

TEST(Json, ReadsWhatThePageHands)
{
    // One text with the harder parts of JSON: exponents in both cases of the letter, so that -2E-1
    // is -0.2, an escape beyond ASCII that must come out as two bytes of UTF-8, an empty object,
    // and spaces around the whole.
    Json j = readJson(" {\"dotSize\": 5, \"dotColour\": [1, 0.5e0, -2E-1], \"t\": \"a\\u00e9\\n\","
                      " \"b\": [true, false, null], \"o\": {}} ");
    ASSERT_EQ(j.type, Json::Object);
    EXPECT_EQ(j.member("dotSize")->number, 5);
    EXPECT_EQ(j.member("dotColour")->items[1].number, 0.5);
    EXPECT_EQ(j.member("dotColour")->items[2].number, -0.2);
    EXPECT_EQ(j.member("t")->string, "a\xc3\xa9\n");
    EXPECT_TRUE(j.member("b")->items[0].boolean);
    EXPECT_EQ(j.member("b")->items[2].type, Json::Null);
    // A member that is not there gives a null pointer, which differs from one that is there with
    // the value null.
    EXPECT_EQ(j.member("none"), nullptr);
    // Positions count from 1. In `[1,]` the bracket found in place of a value is the fourth
    // character; a string that never ends is reported one past the text, at 3 for a text of two.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "JSON: expected a value at character 1"},
        {"[1,]", "JSON: expected a value at character 4"},
        {"{\"a\" 1}", "JSON: expected ':' at character 6"},
        {"[1] x", "JSON: expected the end of the text at character 5"},
        {"\"a", "JSON: expected '\"' at character 3"}};
    for (const auto& [text, error] : bad) {
        try {
            readJson(text);
            ADD_FAILURE() << "read: " << text;
        } catch (const JsonError& e) {
            EXPECT_EQ(e.what(), error);
        }
    }
    // Quotes and backslashes are escaped, the line feed has its short form, and a control
    // character without one is written with four hex digits.
    EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

} // namespace
