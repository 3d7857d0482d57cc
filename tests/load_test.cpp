// Floods of real input, as fast as XTest sends it: nothing lost, nothing repeated, nothing
// out of order, and no memory kept per event.
#include "desktop/program.h"
#include "desktop/xclient.h"
#include "desktop/xvfb.h"

#include <gtest/gtest.h>

using namespace desktop;
using Lines = std::vector<std::string>;

class Flood : public testing::Test {
  protected:
    // `calls`: the build that shows each call before the lines it writes.
    explicit Flood(bool calls = false)
        : calls(calls),
          program(Program::Options{.display = server().name(),
                                   .executable = calls ? GLUT_EVENTS_CALLS : GLUT_EVENTS_PROGRAM}),
          x(server().name())
    {
        program.linesUntil("display() called...");
        window = x.programWindow();
        at = x.geometry(window);
    }

    // Left clicks number first to first + count - 1, at varying points, with a right click
    // after every fifth; returns the lines they must write.
    Lines clickFlood(int first, int count)
    {
        Lines expected;
        for (int i = first; i < first + count; i++) {
            int px = (i * 37) % 300, py = (i * 101 + 7) % 300;
            std::string where = ", " + std::to_string(px) + ", " + std::to_string(py) + ")";
            x.queueClick(at, px, py);
            call(expected, "mouse(GLUT_LEFT_BUTTON, GLUT_DOWN" + where);
            expected.push_back(std::to_string(px) + " " + std::to_string(py) + " -> " +
                               std::to_string(px) + " " + std::to_string(300 - py));
            call(expected, "mouse(GLUT_LEFT_BUTTON, GLUT_UP" + where);
            if (i % 5 == 4) {
                x.queueButton(3, true);
                x.queueButton(3, false);
                call(expected, "mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN" + where);
                call(expected, "mouse(GLUT_RIGHT_BUTTON, GLUT_UP" + where);
            }
        }
        return expected;
    }

    // A call line, where the program shows them.
    void call(Lines& expected, const std::string& line) const
    {
        if (calls) {
            expected.push_back(line);
        }
    }

    // F12 with the pointer at (0, 0), inside the window whatever its size: its line ends
    // what the flood wrote.
    void marker(Lines& expected)
    {
        x.queuePointer(at, 0, 0);
        x.queueTap("F12");
        x.sync();
        call(expected, "special(GLUT_KEY_F12, 0, 0)");
        expected.emplace_back("0 0 ");
    }

    // The next n lines other than redraws. Redraws merge as the toolkit sees fit, so they are
    // not counted; where the calls are shown, each must be its call line and then its own.
    Lines traced(size_t n)
    {
        if (!calls) {
            return program.traced(n);
        }
        Lines lines;
        while (lines.size() < n) {
            std::string line = program.nextLine();
            if (line == "display()") {
                std::string next = program.nextLine();
                if (next != "display() called...") {
                    ADD_FAILURE() << "display() was followed by \"" << next << "\" after "
                                  << lines.size() << " lines";
                    lines.push_back(next);
                }
            } else if (line == "display() called...") {
                ADD_FAILURE() << "a redraw without its call after " << lines.size() << " lines";
            } else {
                lines.push_back(line);
            }
        }
        return lines;
    }

    bool calls;

    Program program;
    XClient x;
    Window window = 0;
    Geometry at;
};

// The floods for the program and for the build that shows its calls: there, every call line
// comes once, in order, right before the lines of its callback.
class Floods : public Flood, public testing::WithParamInterface<bool> {
  protected:
    Floods() : Flood(GetParam()) {}
};

TEST_P(Floods, TenThousandClicksAreEachTracedOnceInOrder)
{
    Lines expected = clickFlood(0, 10000);
    marker(expected);
    ASSERT_EQ(traced(expected.size()), expected);
    EXPECT_TRUE(program.running());
}

// Xlib keeps the memory of its largest backlog of events for good, and how large a backlog a
// flood builds depends on the scheduler. Sent in equal bursts, each answered before the next,
// floods build the same backlog every time: what is left is the memory kept per event.
TEST_F(Flood, MemoryStaysFlatFromOneFloodToTheNext)
{
#ifdef GLUT_EVENTS_SANITIZE
    GTEST_SKIP() << "under AddressSanitizer resident memory measures its quarantine of freed "
                    "blocks, not the program";
#endif
    auto flood = [&] {
        for (int burst = 0; burst < 50; burst++) {
            Lines expected = clickFlood(burst * 200, 200);
            marker(expected);
            ASSERT_EQ(traced(expected.size()), expected);
        }
    };
    // The first flood grows the event queue and Mesa's caches to what a flood needs.
    flood();
    const long warm = program.residentKiB();

    // 60,000 more events: keeping even 20 bytes for each would break the bound.
    flood();
    flood();
    EXPECT_TRUE(program.running());
    EXPECT_LE(program.residentKiB(), warm + 1024)
        << "resident memory after the warm-up flood: " << warm << " KiB";
}

TEST_P(Floods, TenThousandArrowKeysWriteTwentyThousandLines)
{
    const char* keys[] = {"Left", "Up", "Right", "Down"};
    const char* glutNames[] = {"GLUT_KEY_LEFT", "GLUT_KEY_UP", "GLUT_KEY_RIGHT", "GLUT_KEY_DOWN"};
    const char* names[] = {"left key pressed", "up key pressed", "right key pressed",
                           "down key pressed"};
    x.queuePointer(at, 12, 34);
    Lines expected;
    for (int i = 0; i < 10000; i++) {
        x.queueTap(keys[i % 4]);
        call(expected, std::string("special(") + glutNames[i % 4] + ", 12, 34)");
        expected.emplace_back("12 34 ");
        expected.emplace_back(names[i % 4]);
    }
    marker(expected);
    ASSERT_EQ(traced(expected.size()), expected);
    EXPECT_TRUE(program.running());
}

TEST_F(Flood, AResizeStormEndsAtTheFinalSize)
{
    Lines expected;
    for (int i = 0; i < 400; i++) {
        x.queueResize(window, 1 + (i * 53) % 700, 1 + (i * 29) % 500);
        expected.emplace_back("reshape() called...");
    }
    // The last size: 1 + (399 * 53) % 700 by 1 + (399 * 29) % 500.
    const int width = 148, height = 72;
    x.queueClick(at, 10, 20);
    expected.push_back("10 20 -> 10 " + std::to_string(height - 20));
    marker(expected);
    ASSERT_EQ(traced(expected.size()), expected);

    Geometry g = x.geometry(window);
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);
    waitForScene(x, window, {{10, height - 20}});
}

INSTANTIATE_TEST_SUITE_P(Load, Floods, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithCalls" : "Plain";
                         });
