// SPDX-License-Identifier: MIT
// glut-events-calls end to end: real input through XTest, and for each call the toolkit makes,
// its line exactly as GLUT names it, right before the lines the program's callback writes.
#include "session.h"
#include "trace/call_lines.h"

#include <algorithm>
#include <iterator>

namespace {

const std::string redraw = "display() called...";

} // namespace

class Calls : public Session {
  protected:
    Calls() : Session({.display = desktop::server().name(), .executable = GLUT_EVENTS_CALLS}) {}

    // The marker's own call comes last before its position line, and only redraws owed to
    // earlier events after it; the rest is what the earlier events caused.
    Lines beforeMarker()
    {
        Lines lines = linesBeforeMarker();
        auto call = std::find(lines.rbegin(), lines.rend(), "special(GLUT_KEY_F12, 0, 0)");
        if (call == lines.rend()) {
            ADD_FAILURE() << "the marker's position line came without its call line";
            return lines;
        }
        lines.erase(std::next(call).base());
        return lines;
    }
};

struct Button {
    unsigned int x; // the X button number
    const char* glut;
};

class Buttons : public Calls, public testing::WithParamInterface<Button> {};

// Each press and each release is one call, and the redraw it asks for another.
TEST_P(Buttons, PressAndReleaseAreEachOneCallBeforeTheirLinesAndTheirRedraw)
{
    const std::string name = GetParam().glut;
    Lines pressed = {"mouse(" + name + ", GLUT_DOWN, 150, 150)"};
    if (GetParam().x == 1) {
        pressed.emplace_back(cases::clickLine({150, 150}));
    }
    pressed.emplace_back("display()");
    EXPECT_EQ(press(150, 150, GetParam().x), pressed);
    EXPECT_EQ(release(GetParam().x),
              (Lines{"mouse(" + name + ", GLUT_UP, 150, 150)", "display()"}));
    EXPECT_EQ(beforeMarker(), Lines{});
}

// X numbers its buttons from 1, GLUT from 0; GLUT names the first three, the wheel (X's 4 to 7)
// and the side buttons are numbers.
INSTANTIATE_TEST_SUITE_P(Calls, Buttons,
                         testing::Values(Button{1, "GLUT_LEFT_BUTTON"},
                                         Button{2, "GLUT_MIDDLE_BUTTON"},
                                         Button{3, "GLUT_RIGHT_BUTTON"}, Button{4, "3"},
                                         Button{5, "4"}, Button{6, "5"}, Button{7, "6"},
                                         Button{8, "7"}, Button{9, "8"}),
                         [](const testing::TestParamInfo<Button>& info) {
                             return "XButton" + std::to_string(info.param.x);
                         });

struct Key {
    const char* keysym;
    Lines lines;                // with the pointer at (123, 45)
    const char* held = nullptr; // a modifier held around the key
};

class Keys : public Calls, public testing::WithParamInterface<Key> {};

// Keys never redraw: the lines are compared whole.
TEST_P(Keys, AreOneCallEachBeforeTheLinesTheyWrite)
{
    const Key& k = GetParam();
    x.movePointer(window, 123, 45);
    if (k.held != nullptr) {
        x.key(k.held, true);
    }
    x.tap(k.keysym);
    if (k.held != nullptr) {
        x.key(k.held, false);
    }
    EXPECT_EQ(beforeMarker(), k.lines);
    // Num Lock stays on until it is pressed again, for the keys of later tests.
    if (std::string(k.keysym) == "Num_Lock") {
        x.movePointer(window, 123, 45);
        x.tap("Num_Lock");
        EXPECT_EQ(beforeMarker(), k.lines);
    }
}

std::string keyName(const testing::TestParamInfo<Key>& info)
{
    return std::string(info.param.held != nullptr ? info.param.held : "") + info.param.keysym;
}

// A special key that writes only its position line.
Key special(const char* keysym, const std::string& glut)
{
    return {keysym, {"special(" + glut + ", 123, 45)", "123 45 "}};
}

Key arrow(const char* keysym, const std::string& glut, const std::string& message)
{
    return {keysym, {"special(" + glut + ", 123, 45)", "123 45 ", message}};
}

INSTANTIATE_TEST_SUITE_P(
    Special, Keys,
    testing::Values(
        arrow("Left", "GLUT_KEY_LEFT", "left key pressed"),
        arrow("Up", "GLUT_KEY_UP", "up key pressed"),
        arrow("Right", "GLUT_KEY_RIGHT", "right key pressed"),
        arrow("Down", "GLUT_KEY_DOWN", "down key pressed"), special("F1", "GLUT_KEY_F1"),
        special("F2", "GLUT_KEY_F2"), special("F3", "GLUT_KEY_F3"), special("F4", "GLUT_KEY_F4"),
        special("F5", "GLUT_KEY_F5"), special("F6", "GLUT_KEY_F6"), special("F7", "GLUT_KEY_F7"),
        special("F8", "GLUT_KEY_F8"), special("F9", "GLUT_KEY_F9"), special("F10", "GLUT_KEY_F10"),
        special("F11", "GLUT_KEY_F11"), special("F12", "GLUT_KEY_F12"),
        special("Prior", "GLUT_KEY_PAGE_UP"), special("Next", "GLUT_KEY_PAGE_DOWN"),
        special("Home", "GLUT_KEY_HOME"), special("End", "GLUT_KEY_END"),
        special("Insert", "GLUT_KEY_INSERT"), special("Num_Lock", "GLUT_KEY_NUM_LOCK"),
        special("KP_Begin", "GLUT_KEY_BEGIN"), special("KP_Delete", "GLUT_KEY_DELETE"),
        special("Shift_L", "GLUT_KEY_SHIFT_L"), special("Shift_R", "GLUT_KEY_SHIFT_R"),
        special("Control_L", "GLUT_KEY_CTRL_L"), special("Control_R", "GLUT_KEY_CTRL_R"),
        special("Alt_L", "GLUT_KEY_ALT_L"), special("Alt_R", "GLUT_KEY_ALT_R"),
        special("Super_L", "GLUT_KEY_SUPER_L"), special("Super_R", "GLUT_KEY_SUPER_R")),
    keyName);

// Characters: printable ones as C character literals, the rest as numbers. The program writes
// nothing for any of them; a held modifier is a special key of its own first.
INSTANTIATE_TEST_SUITE_P(
    Characters, Keys,
    testing::Values(Key{"h", {"keyboard('h', 123, 45)"}}, Key{"7", {"keyboard('7', 123, 45)"}},
                    Key{"space", {"keyboard(' ', 123, 45)"}},
                    Key{"apostrophe", {"keyboard('\\'', 123, 45)"}},
                    Key{"backslash", {"keyboard('\\\\', 123, 45)"}},
                    Key{"asciitilde",
                        {"special(GLUT_KEY_SHIFT_L, 123, 45)", "123 45 ", "keyboard('~', 123, 45)"},
                        "Shift_L"},
                    Key{"H",
                        {"special(GLUT_KEY_SHIFT_L, 123, 45)", "123 45 ", "keyboard('H', 123, 45)"},
                        "Shift_L"},
                    Key{"a",
                        {"special(GLUT_KEY_CTRL_L, 123, 45)", "123 45 ", "keyboard(1, 123, 45)"},
                        "Control_L"},
                    Key{"Return", {"keyboard(13, 123, 45)"}}, Key{"Tab", {"keyboard(9, 123, 45)"}},
                    Key{"BackSpace", {"keyboard(8, 123, 45)"}},
                    Key{"Delete", {"keyboard(127, 123, 45)"}}),
    keyName);

TEST_F(Calls, EscapeIsAKeyboardCallAndItsLineIsTheLast)
{
    x.movePointer(window, 150, 150);
    x.tap("Escape");
    EXPECT_EQ(program.linesUntil("escape pressed"), Lines{"keyboard(27, 150, 150)"});
    EXPECT_TRUE(program.atEnd()) << "lines after escape:\n" << program.traceText();
    desktop::ExitStatus status = program.wait();
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

class Sizes : public Calls, public testing::WithParamInterface<std::pair<int, int>> {};

// The size in the call is the window's new size, odd ones included; the redraw that follows,
// and any more the exposure brings, are each a display() call.
TEST_P(Sizes, AResizeIsAReshapeCallWithTheNewSize)
{
    auto [width, height] = GetParam();
    x.resize(window, width, height);
    EXPECT_EQ(program.linesUntil("reshape() called..."),
              Lines{"reshape(" + std::to_string(width) + ", " + std::to_string(height) + ")"});
    // The first redraw is asked for by the resize itself; the marker can be handled before it,
    // so it is awaited on its own, and only the exposure's further redraws are collected.
    EXPECT_EQ(program.nextLine(), "display()");
    EXPECT_EQ(program.nextLine(), redraw);
    Lines after = beforeMarker();
    for (size_t i = 0; i < after.size(); i += 2) {
        EXPECT_EQ(after[i], "display()") << "line " << i;
        EXPECT_EQ(i + 1 < after.size() ? after[i + 1] : "", redraw) << "line " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, Sizes,
                         testing::Values(std::pair{1, 1}, std::pair{401, 199}, std::pair{2, 3},
                                         std::pair{299, 301}, std::pair{1023, 1}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });
