// SPDX-License-Identifier: MIT
// Floods of real input, as fast as XTest sends it: nothing lost, nothing repeated, nothing
// out of order, and no memory kept per event.
#include "config.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "play.h"
#include "program_probes.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace desktop;
using namespace probes;

class Flood : public testing::Test {
  protected:
    // `calls`: the build that shows each call before the lines it writes; `env`, more of the
    // program's environment.
    explicit Flood(bool calls = false, std::vector<std::string> env = {})
        : calls(calls),
          program(Program::Options{.display = server().name(),
                                   .env = std::move(env),
                                   .executable = calls ? GLUT_EVENTS_CALLS : GLUT_EVENTS_PROGRAM}),
          x(server().name())
    {
        program.linesUntil("display() called...");
        window = x.programWindow(program.pid());
        player.emplace(x, window);
    }

    // Queues the event and expects what the model says it writes, after its call line where
    // the calls are shown.
    void send(const model::Event& e, const std::string& callLine = "")
    {
        player->queue(e);
        if (calls && !callLine.empty()) {
            expected.expect(callLine, "the call of " + model::describe(e));
        }
        expected.play(state, e);
    }

    // Left clicks number first to first + count - 1, at varying points, each one recorded: a
    // right click at the same point empties the store whenever the model says it is full.
    void clickFlood(int first, int count)
    {
        for (int i = first; i < first + count; i++) {
            int px = (i * 37) % WINDOW_WIDTH, py = (i * 101 + 7) % WINDOW_HEIGHT;
            std::string where = ", " + std::to_string(px) + ", " + std::to_string(py) + ")";
            send({model::Event::Press, 1, {}, px, py}, "mouse(GLUT_LEFT_BUTTON, GLUT_DOWN" + where);
            send({model::Event::Release, 1, {}, px, py}, "mouse(GLUT_LEFT_BUTTON, GLUT_UP" + where);
            if (state.dots().size() == static_cast<size_t>(MAX_POINTS)) {
                send({model::Event::Press, 3, {}, px, py},
                     "mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN" + where);
                send({model::Event::Release, 3, {}, px, py},
                     "mouse(GLUT_RIGHT_BUTTON, GLUT_UP" + where);
            }
        }
    }

    // F12 with the pointer at (0, 0), inside the window whatever its size: its line ends
    // what the flood wrote.
    void marker()
    {
        send({model::Event::Special, 0, "F12", 0, 0}, "special(GLUT_KEY_F12, 0, 0)");
        x.sync();
    }

    // Reads the trace for the expected lines, stopping at the first that differs; then starts
    // a new expectation. Redraws merge as the toolkit sees fit, so they are not counted; where
    // the calls are shown, each must be its call line and then its own.
    std::string firstDifference()
    {
        std::string difference =
            expected.firstDifference(calls ? callsShown() : model::tracedLines(program));
        expected = {};
        return difference;
    }

    // The next line other than a redraw, where the calls are shown: a redraw must be its call
    // line, then its own.
    std::function<std::string()> callsShown()
    {
        return [this, lines = size_t(0)]() mutable {
            for (;;) {
                std::string line = program.nextLine();
                if (line == "display()") {
                    std::string redraw = program.nextLine();
                    if (redraw != "display() called...") {
                        ADD_FAILURE() << "display() was followed by \"" << redraw << "\" after "
                                      << lines << " lines";
                        lines++;
                        return redraw;
                    }
                } else if (line == "display() called...") {
                    ADD_FAILURE() << "a redraw without its call after " << lines << " lines";
                } else {
                    lines++;
                    return line;
                }
            }
        };
    }

    bool calls;

    Program program;
    XClient x;
    Window window = 0;
    std::optional<model::Player> player;
    model::Model state;
    model::ExpectedTrace expected;
};

// The floods for the program and for the build that shows its calls: there, every call line
// comes once, in order, right before the lines of its callback.
class Floods : public Flood, public testing::WithParamInterface<bool> {
  protected:
    Floods() : Flood(GetParam()) {}
};

TEST_P(Floods, TenThousandClicksAreEachTracedOnceInOrder)
{
    clickFlood(0, 10000);
    marker();
    std::string difference = firstDifference();
    ASSERT_TRUE(difference.empty()) << difference;
    EXPECT_TRUE(program.running());
}

// The memory the program itself keeps, with what follows the scheduler held still: Mesa's
// llvmpipe rasterises on the program's own thread, not on one per core whose lag varies, and
// malloc keeps one arena, not one more for each thread that happened to contend.
class SteadyFlood : public Flood {
  protected:
    SteadyFlood() : Flood(false, {"LP_NUM_THREADS=0", "MALLOC_ARENA_MAX=1"}) {}
};

// Xlib keeps the memory of its largest backlog of events for good, and how large a backlog a
// flood builds depends on the scheduler. Sent in equal bursts, each answered before the next,
// floods build the same backlog every time: what is left is the memory kept per event.
TEST_F(SteadyFlood, MemoryStaysFlatFromOneFloodToTheNext)
{
#ifdef GLUT_EVENTS_SANITIZE
    GTEST_SKIP() << "under AddressSanitizer resident memory measures its quarantine of freed "
                    "blocks, not the program";
#endif
    auto flood = [&] {
        for (int burst = 0; burst < 50; burst++) {
            clickFlood(burst * 200, 200);
            marker();
            std::string difference = firstDifference();
            ASSERT_TRUE(difference.empty()) << difference;
        }
    };
    // The first flood grows the event queue and Mesa's caches to what a flood needs.
    ASSERT_NO_FATAL_FAILURE(flood());
    const long warm = program.residentKiB();

    // 60,000 more events: keeping even 20 bytes for each would break the bound.
    ASSERT_NO_FATAL_FAILURE(flood());
    ASSERT_NO_FATAL_FAILURE(flood());
    EXPECT_TRUE(program.running());
    EXPECT_LE(program.residentKiB(), warm + 1024)
        << "resident memory after the warm-up flood: " << warm << " KiB";
}

TEST_P(Floods, TenThousandArrowKeysWriteTwentyThousandLines)
{
    const char* keys[] = {"Left", "Up", "Right", "Down"};
    const char* glutNames[] = {"GLUT_KEY_LEFT", "GLUT_KEY_UP", "GLUT_KEY_RIGHT", "GLUT_KEY_DOWN"};
    for (int i = 0; i < 10000; i++) {
        send({model::Event::Special, 0, keys[i % 4], 12, 34},
             std::string("special(") + glutNames[i % 4] + ", 12, 34)");
    }
    marker();
    // Two lines a key and the marker's, and a call line before each where the calls are shown.
    ASSERT_EQ(expected.size(), calls ? 30002u : 20001u);
    std::string difference = firstDifference();
    ASSERT_TRUE(difference.empty()) << difference;
    EXPECT_TRUE(program.running());
}

TEST_F(Flood, AResizeStormEndsAtTheFinalSize)
{
    for (int i = 0; i < 400; i++) {
        send({model::Event::Resize, 0, {}, 1 + (i * 53) % 700, 1 + (i * 29) % 500});
    }
    send({model::Event::Press, 1, {}, 10, 20});
    send({model::Event::Release, 1, {}, 10, 20});
    marker();
    std::string difference = firstDifference();
    ASSERT_TRUE(difference.empty()) << difference;

    // The last size: 1 + (399 * 53) % 700 by 1 + (399 * 29) % 500.
    Geometry g = x.geometry(window);
    EXPECT_EQ(g.width, 148);
    EXPECT_EQ(g.height, 72);
    EXPECT_EQ(state.height(), 72);
    waitForScene(x, window, state.dots());
}

INSTANTIATE_TEST_SUITE_P(Load, Floods, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithCalls" : "Plain";
                         });
