// SPDX-License-Identifier: MIT
// Rendering, in process: the shipped reshape and display called directly on a real freeglut
// window, with the OpenGL state and the pixels read back afterwards.
#include "callbacks.h"
#include "cases.h"
#include "inprocess.h"
#include "program_probes.h"
#include "scene.h"

#include <gtest/gtest.h>

using inprocess::CapturedStdout;
using trace::Point;

namespace {

// Fills the globals that display() draws from directly, with no mouse event involved. The list
// must fit in pointX and pointY, as nothing here checks it. Slots past the new count keep whatever
// they held.
void store(const std::vector<Point>& points)
{
    for (size_t i = 0; i < points.size(); i++) {
        pointX[i] = points[i].x;
        pointY[i] = points[i].y;
    }
    pointCount = static_cast<int>(points.size());
}

// Draws one frame and returns what is wrong with its pixels, or an empty string when the picture
// matches, which is what the callers compare with. The width and height must be the window's
// current size.
std::string drawAndCheck(int width, int height, const std::vector<Point>& expected)
{
    // Capture has to begin before display() runs, or its line would be missed.
    CapturedStdout out;
    display();
    EXPECT_EQ(out.text(), "display() called...\n");
    return probes::sceneProblems(inprocess::readPixels(width, height), expected);
}

// The five clicks' points as stored, whose strip folds back, so that a closing segment would
// stand alone.
const std::vector<Point>& five = cases::fiveDrawn;

} // namespace

class Reshape : public testing::TestWithParam<std::pair<int, int>> {
  protected:
    void SetUp() override { inprocess::freshWindow(); }
};

TEST_P(Reshape, MatchesViewportAndProjectionToTheNewSize)
{
    auto [width, height] = GetParam();
    CapturedStdout out;
    reshape(width, height);
    EXPECT_EQ(out.text(), "reshape() called...\n");

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);

    // gluOrtho2D(0, width, 0, height): x' = 2x/width - 1, y' = 2y/height - 1, z' = -z.
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // OpenGL returns matrices column by column, so the two -1 translations sit at elements 12 and
    // 13, not 3 and 7. For 200 x 100 the scales are m[0] = 0.01 and m[5] = 0.02.
    const double expected[16] = {2.0 / width, 0, 0,  0, 0,  2.0 / height, 0, 0,
                                 0,           0, -1, 0, -1, -1,           0, 1};
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(m[i], expected[i], 1e-9) << "projection element " << i;
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    // Elements 0, 5, 10 and 15 are the diagonal, so this expects an untouched identity: a
    // projection multiplied onto the wrong matrix would show here.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0) << "model-view element " << i;
    }

    EXPECT_EQ(windowWidth, width);
    EXPECT_EQ(windowHeight, height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Reshape,
                         testing::Values(std::pair{WINDOW_WIDTH, WINDOW_HEIGHT},
                                         std::pair{200, 100}, std::pair{1, 1}, std::pair{640, 480}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             // Test names may hold only letters, digits and underscores, hence
                             // "200x100".
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// The name becomes the test's suffix, so it must be unique among the scenes.
struct Scene {
    const char* name;
    std::vector<Point> stored;
};

class Display : public testing::TestWithParam<Scene> {
  protected:
    void SetUp() override { inprocess::freshWindow(); }
};

TEST_P(Display, DrawsTheStoredPointsAsDotsOnAnOpenStrip)
{
    store(GetParam().stored);
    EXPECT_EQ(drawAndCheck(WINDOW_WIDTH, WINDOW_HEIGHT, GetParam().stored), "");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, Display,
    testing::Values(Scene{"Empty", {}}, Scene{"OnePoint", {{150, 150}}},
                    Scene{"TwoPoints", {{50, 250}, {250, 50}}}, Scene{"FivePoints", five},
                    Scene{"CornerToCorner", {{0, WINDOW_HEIGHT}, {WINDOW_WIDTH, 0}}}),
    [](const testing::TestParamInfo<Scene>& info) { return info.param.name; });

TEST(DisplayStore, SlotsPastThePointCountAreNotDrawn)
{
    inprocess::freshWindow();
    store(five);
    // Lowering the count alone leaves the last three points in the arrays, so a loop that ignored
    // pointCount would draw them.
    pointCount = 2;
    EXPECT_EQ(drawAndCheck(WINDOW_WIDTH, WINDOW_HEIGHT, {five[0], five[1]}), "");
}

TEST(DisplayStore, PointsKeepTheirPixelOffsetsAfterAResize)
{
    inprocess::freshWindow();
    store({{20, 20}, {180, 80}});
    // Holds reshape's line; drawAndCheck opens a second capture while this one is alive, and that
    // one must see display's line alone.
    CapturedStdout quiet;
    reshape(200, 100);
    // A projection left at the start size would scale these towards the bottom-left corner.
    EXPECT_EQ(drawAndCheck(200, 100, {{20, 20}, {180, 80}}), "");
}

TEST(DisplayStore, EachFrameStartsFromBlack)
{
    inprocess::freshWindow();
    store(five);
    EXPECT_EQ(drawAndCheck(WINDOW_WIDTH, WINDOW_HEIGHT, five), "");
    // The window is kept from the first frame, so dots left uncleared would show in this empty
    // one.
    pointCount = 0;
    EXPECT_EQ(drawAndCheck(WINDOW_WIDTH, WINDOW_HEIGHT, {}), "");
}
