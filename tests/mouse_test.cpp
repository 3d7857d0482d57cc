// SPDX-License-Identifier: MIT
// Mouse input, end to end: real button events through XTest, the trace read from the pipe and
// the picture read from the window.
#include "cases.h"
#include "session.h"

using cases::clickLine;
using cases::drawnAt;
using cases::fiveClickLines;
using cases::fiveClicks;
using cases::fiveDrawn;
using probes::waitForScene;
using trace::Point;

using Mouse = Session;

// Every helper click below waits for the redraw of its press and of its release, so an event
// that is not answered by a redraw fails the test.

TEST_F(Mouse, FiveLeftClicksAreTracedAndDrawnAsAnOpenStripInClickOrder)
{
    for (size_t i = 0; i < fiveClicks.size(); i++) {
        EXPECT_EQ(click(fiveClicks[i].x, fiveClicks[i].y), Lines{fiveClickLines[i]});
    }
    waitForScene(x, window, fiveDrawn);
}

TEST_F(Mouse, FastClicksAreAllTracedInOrder)
{
    for (Point p : fiveClicks) {
        x.click(window, p.x, p.y);
    }
    EXPECT_EQ(tracedBeforeMarker(), fiveClickLines);
    waitForScene(x, window, fiveDrawn);
}

TEST_F(Mouse, TheSixthLeftClickIsNotRecordedButStillRedraws)
{
    for (Point p : fiveClicks) {
        click(p.x, p.y);
    }
    // Stops at a recorded click: the picture would then never be the one waited for below.
    ASSERT_EQ(click(150, 40), Lines{});
    ASSERT_EQ(click(60, 200), Lines{});
    ASSERT_EQ(tracedBeforeMarker(), Lines{});
    waitForScene(x, window, fiveDrawn);
}

TEST_F(Mouse, RightClickForgetsThePointsAndTheNextClickStartsAfresh)
{
    for (size_t i = 0; i < 3; i++) {
        click(fiveClicks[i].x, fiveClicks[i].y);
    }
    waitForScene(x, window, {fiveDrawn.begin(), fiveDrawn.begin() + 3});

    EXPECT_EQ(click(200, 100, 3), Lines{});
    waitForScene(x, window, {});

    EXPECT_EQ(click(100, 200), Lines{clickLine({100, 200})});
    waitForScene(x, window, {drawnAt({100, 200})});
}

TEST_F(Mouse, RightClickOnAnEmptyStoreOnlyRedraws)
{
    EXPECT_EQ(click(150, 150, 3), Lines{});
    EXPECT_EQ(tracedBeforeMarker(), Lines{});
    waitForScene(x, window, {});
}

TEST_F(Mouse, ARightPressWhileTheLeftIsHeldClearsAndTheLeftReleaseOnlyRedraws)
{
    EXPECT_EQ(press(60, 60), Lines{clickLine({60, 60})});
    EXPECT_EQ(press(60, 60, 3), Lines{});
    EXPECT_EQ(release(1), Lines{});
    EXPECT_EQ(release(3), Lines{});
    waitForScene(x, window, {});
}

TEST_F(Mouse, OnlyARightPressClearsItsReleaseKeepsAPointRecordedMeanwhile)
{
    EXPECT_EQ(press(200, 100, 3), Lines{});
    EXPECT_EQ(click(60, 60), Lines{clickLine({60, 60})});
    EXPECT_EQ(release(3), Lines{});
    // A picture the window has not shown before: the redraw after the release may not be on
    // the screen yet, and the one before it shows the point too.
    EXPECT_EQ(click(120, 120), Lines{clickLine({120, 120})});
    waitForScene(x, window, {drawnAt({60, 60}), drawnAt({120, 120})});
}

// X buttons other than left (1) and right (3): middle, the wheel's four directions, and a
// side button. The toolkit hands each to the mouse callback as a button number.
class OtherButtons : public Session, public testing::WithParamInterface<unsigned int> {};

TEST_P(OtherButtons, OnlyRedrawAndRecordNothing)
{
    click(60, 240);
    click(240, 60);

    EXPECT_EQ(click(150, 150, GetParam()), Lines{});
    EXPECT_EQ(tracedBeforeMarker(), Lines{});
    waitForScene(x, window, {drawnAt({60, 240}), drawnAt({240, 60})});
}

std::string buttonName(const testing::TestParamInfo<unsigned int>& info)
{
    switch (info.param) {
    case 2:
        return "Middle";
    case 4:
        return "WheelUp";
    case 5:
        return "WheelDown";
    case 6:
        return "WheelLeft";
    case 7:
        return "WheelRight";
    default:
        return "Button" + std::to_string(info.param);
    }
}

INSTANTIATE_TEST_SUITE_P(Mouse, OtherButtons, testing::Values(2u, 4u, 5u, 6u, 7u, 8u), buttonName);

TEST_F(Mouse, AfterAResizeClicksFlipAgainstTheNewHeightAndOldPointsKeepTheirOffsets)
{
    const Point first = {20, WINDOW_HEIGHT - 20};
    EXPECT_EQ(click(first.x, first.y), Lines{clickLine(first)});

    x.resize(window, 200, 150);
    EXPECT_EQ(desktop::withoutRedraws(program.linesUntil("reshape() called...")), Lines{});
    // The resize exposes the window again, so its redraws are not counted: the marker
    // collects what the clicks wrote.
    x.click(window, 50, 30);
    x.click(window, 199, 149);
    EXPECT_EQ(tracedBeforeMarker(), (Lines{"50 30 -> 50 120", "199 149 -> 199 1"}));
    waitForScene(x, window, {{20, 20}, {50, 120}, {199, 1}});
}

TEST_F(Mouse, ClicksOnTheEdgePixelsLandOnTheEdges)
{
    const Point topLeft = {0, 0}, bottomRight = {WINDOW_WIDTH - 1, WINDOW_HEIGHT - 1};
    EXPECT_EQ(click(topLeft.x, topLeft.y), Lines{cases::clickLine(topLeft)});
    EXPECT_EQ(click(bottomRight.x, bottomRight.y), Lines{cases::clickLine(bottomRight)});
    waitForScene(x, window, {cases::drawnAt(topLeft), cases::drawnAt(bottomRight)});
}
