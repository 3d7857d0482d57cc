// SPDX-License-Identifier: MIT
// Keyboard input, end to end: real key events through XTest with the pointer in the window.
#include "cases.h"
#include "session.h"

#include <algorithm>

using cases::Key;

class Keys : public Session, public testing::WithParamInterface<Key> {};

// Keys never redraw, so the lines are compared whole, "display() called..." included.
TEST_P(Keys, WriteExactlyTheirLinesAndNeverRedraw)
{
    x.movePointer(window, cases::KEY_POINTER.x, cases::KEY_POINTER.y);
    x.tap(GetParam().keysym);
    EXPECT_EQ(linesBeforeMarker(), GetParam().lines);
}

// The shared keys that write this many lines.
std::vector<Key> keysWriting(size_t count)
{
    std::vector<Key> found;
    std::copy_if(cases::keys.begin(), cases::keys.end(), std::back_inserter(found),
                 [count](const Key& key) { return key.lines.size() == count; });
    return found;
}

std::string keysymName(const testing::TestParamInfo<Key>& info)
{
    return info.param.keysym;
}

INSTANTIATE_TEST_SUITE_P(Arrows, Keys, testing::ValuesIn(keysWriting(2)), keysymName);

// Keys with no character: the toolkit's other special keys, modifiers pressed alone, keypad
// Delete. Each writes the position line and nothing else.
INSTANTIATE_TEST_SUITE_P(PositionOnly, Keys, testing::ValuesIn(keysWriting(1)), keysymName);

// Keys that produce characters: only Escape does anything.
INSTANTIATE_TEST_SUITE_P(Characters, Keys, testing::ValuesIn(keysWriting(0)), keysymName);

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
