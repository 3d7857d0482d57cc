// Keyboard input, end to end: real key events through XTest with the pointer in the window.
#include "session.h"

struct Key {
    const char* keysym;
    Lines lines; // what the program writes for it, with the pointer at (123, 45)
};

class Keys : public Session, public testing::WithParamInterface<Key> {};

// Keys never redraw, so the lines are compared whole, "display() called..." included.
TEST_P(Keys, WriteExactlyTheirLinesAndNeverRedraw)
{
    x.movePointer(window, 123, 45);
    x.tap(GetParam().keysym);
    EXPECT_EQ(linesBeforeMarker(), GetParam().lines);
}

const Lines position = {"123 45 "};

std::string keysymName(const testing::TestParamInfo<Key>& info)
{
    return info.param.keysym;
}

INSTANTIATE_TEST_SUITE_P(Arrows, Keys,
                         testing::Values(Key{"Left", {"123 45 ", "left key pressed"}},
                                         Key{"Up", {"123 45 ", "up key pressed"}},
                                         Key{"Right", {"123 45 ", "right key pressed"}},
                                         Key{"Down", {"123 45 ", "down key pressed"}}),
                         keysymName);

// Keys with no character: the toolkit's other special keys, modifiers pressed alone, keypad
// Delete. Each writes the position line and nothing else.
INSTANTIATE_TEST_SUITE_P(PositionOnly, Keys,
                         testing::Values(Key{"F1", position}, Key{"F5", position},
                                         Key{"F11", position}, Key{"Home", position},
                                         Key{"End", position}, Key{"Prior", position},
                                         Key{"Next", position}, Key{"Insert", position},
                                         Key{"Shift_L", position}, Key{"Shift_R", position},
                                         Key{"Control_L", position}, Key{"Alt_L", position},
                                         Key{"Super_L", position}, Key{"KP_Delete", position}),
                         keysymName);

// Keys that produce characters: only Escape does anything.
INSTANTIATE_TEST_SUITE_P(Characters, Keys,
                         testing::Values(Key{"a", {}}, Key{"q", {}}, Key{"7", {}}, Key{"space", {}},
                                         Key{"Return", {}}, Key{"Delete", {}}, Key{"BackSpace", {}},
                                         Key{"Tab", {}}),
                         keysymName);

using Ending = Session;

TEST_F(Ending, EscapeWritesItsLineLastAndExitsWithStatusZero)
{
    x.movePointer(window, 150, 150);
    x.tap("Left");
    x.tap("Escape");
    EXPECT_EQ(program.linesUntil("escape pressed"), (Lines{"150 150 ", "left key pressed"}));
    EXPECT_TRUE(program.atEnd()) << "lines after escape:\n" << program.traceText();
    desktop::ExitStatus status = program.wait();
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

TEST_F(Ending, ClosingTheWindowEndsTheProgramQuietlyWithStatusZero)
{
    size_t before = program.trace().size();
    x.closeLikeWindowManager(window);
    EXPECT_TRUE(program.atEnd());
    Lines after(program.trace().begin() + static_cast<long>(before), program.trace().end());
    EXPECT_EQ(desktop::withoutRedraws(after), Lines{});
    desktop::ExitStatus status = program.wait();
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}
