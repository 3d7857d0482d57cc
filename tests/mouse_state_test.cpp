// SPDX-License-Identifier: MIT
// The point store as the mouse callback leaves it, in process: the shipped mouse() called
// directly inside a real freeglut window, the scene state read back. Every event is also given
// to the reference model, which must write the same and hold the same points; the examples
// state the rules themselves.
#include "callbacks.h"
#include "cases.h"
#include "inprocess.h"
#include "model.h"
#include "program_probes.h"
#include "scene.h"

#include <gtest/gtest.h>
#include <random>

using inprocess::CapturedStdout;

class MouseState : public testing::Test {
  protected:
    void SetUp() override { inprocess::freshWindow(); }

    std::string press(int button, int x, int y) { return event(button, GLUT_DOWN, x, y); }

    // Calls mouse() and returns what it wrote, after checking the program against the model.
    std::string event(int button, int state, int x, int y)
    {
        std::string written;
        {
            CapturedStdout out;
            mouse(button, state, x, y);
            written = out.text();
        }
        // GLUT button N is X button N + 1.
        model::Event e{state == GLUT_DOWN ? model::Event::Press : model::Event::Release,
                       static_cast<unsigned int>(button + 1),
                       {},
                       x,
                       y};
        model::Step step = model.apply(e);
        std::string predicted;
        for (const std::string& line : step.lines) {
            predicted += line + "\n";
        }
        std::string why = model::describe(e) + ": " + step.rule;
        EXPECT_EQ(written, predicted) << "the model's rule: " << why;
        const auto& dots = model.dots();
        if (pointCount != static_cast<int>(dots.size())) {
            ADD_FAILURE() << "pointCount is " << pointCount << ", the model holds " << dots.size()
                          << "; the model's rule: " << why;
            return written;
        }
        for (int i = 0; i < pointCount; i++) {
            EXPECT_EQ(pointX[i], dots[i].x) << "slot " << i << "; the model's rule: " << why;
            EXPECT_EQ(pointY[i], dots[i].y) << "slot " << i << "; the model's rule: " << why;
        }
        return written;
    }

    void resize(int width, int height)
    {
        CapturedStdout quiet;
        reshape(width, height);
        model.apply({model::Event::Resize, 0, {}, width, height});
    }

    model::Model model;
};

struct Flip {
    int height, y, stored;
};

class YFlip : public MouseState, public testing::WithParamInterface<Flip> {};

TEST_P(YFlip, SubtractsFromTheHeightItself)
{
    auto [height, y, stored] = GetParam();
    resize(300, height);
    EXPECT_EQ(press(GLUT_LEFT_BUTTON, 7, y),
              "7 " + std::to_string(y) + " -> 7 " + std::to_string(stored) + "\n");
    ASSERT_EQ(pointCount, 1);
    EXPECT_EQ(pointX[0], 7);
    EXPECT_EQ(pointY[0], stored);
}

INSTANTIATE_TEST_SUITE_P(Edges, YFlip,
                         testing::Values(Flip{300, 0, 300}, Flip{300, 299, 1}, Flip{300, 150, 150},
                                         Flip{120, 0, 120}, Flip{120, 119, 1},
                                         // Outside the window, as a grab could report.
                                         Flip{300, 310, -10}, Flip{300, -5, 305}));

// What a reset leaves in the slots is the program's own business: what counts is that nothing
// past pointCount is counted or drawn.
TEST_F(MouseState, AResetForgetsEveryPointAndTheNextClickIsDrawnAlone)
{
    press(GLUT_LEFT_BUTTON, 10, 20);
    press(GLUT_LEFT_BUTTON, 30, 40);
    EXPECT_EQ(press(GLUT_RIGHT_BUTTON, 50, 60), "");
    EXPECT_EQ(pointCount, 0) << "a right press forgets every point";
    {
        CapturedStdout quiet;
        display();
    }
    EXPECT_EQ(probes::sceneProblems(inprocess::readPixels(WINDOW_WIDTH, WINDOW_HEIGHT), {}), "");

    EXPECT_EQ(press(GLUT_LEFT_BUTTON, 70, 80), cases::clickLine({70, 80}) + "\n");
    ASSERT_EQ(pointCount, 1);
    EXPECT_EQ(pointX[0], 70);
    EXPECT_EQ(pointY[0], WINDOW_HEIGHT - 80);
    // One dot, and no line to where the forgotten points were.
    CapturedStdout quiet;
    display();
    EXPECT_EQ(probes::sceneProblems(inprocess::readPixels(WINDOW_WIDTH, WINDOW_HEIGHT),
                                    {cases::drawnAt({70, 80})}),
              "");
}

TEST_F(MouseState, AFullStoreIsLeftAsItIs)
{
    for (int i = 0; i < MAX_POINTS; i++) {
        press(GLUT_LEFT_BUTTON, 10 * i, 5 * i);
    }
    EXPECT_EQ(press(GLUT_LEFT_BUTTON, 99, 99), "")
        << "a left press with MAX_POINTS points stored writes nothing";
    EXPECT_EQ(pointCount, MAX_POINTS);
    for (int i = 0; i < MAX_POINTS; i++) {
        EXPECT_EQ(pointX[i], 10 * i);
        EXPECT_EQ(pointY[i], WINDOW_HEIGHT - 5 * i);
    }
}

// Any sequence of button events leaves the store as the model does, within 0..MAX_POINTS.
TEST_F(MouseState, RandomButtonEventsKeepTheCountInRange)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> button(0, 7), state(0, 1), coordinate(0, 299);
    for (int i = 0; i < 5000; i++) {
        int b = button(random), s = state(random);
        event(b, s, coordinate(random), coordinate(random));
        ASSERT_FALSE(HasFailure()) << "at event " << i;
        ASSERT_GE(pointCount, 0);
        ASSERT_LE(pointCount, MAX_POINTS);
    }
}
