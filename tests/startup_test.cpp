// SPDX-License-Identifier: MIT
// Start-up, end to end: the window the program opens, its first trace lines, where its
// command line goes, and what happens with no display to open.
#include "config.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "program_probes.h"

#include <gtest/gtest.h>

using namespace desktop;
using namespace probes;

namespace {

// The window as the program must open it, whatever the command line asked for.
void expectStartupWindow(XClient& x, const Program& program)
{
    Window w = x.programWindow(program.pid());
    Geometry g = x.geometry(w);
    EXPECT_EQ(g.x, WINDOW_X);
    EXPECT_EQ(g.y, WINDOW_Y);
    EXPECT_EQ(g.width, WINDOW_WIDTH);
    EXPECT_EQ(g.height, WINDOW_HEIGHT);
    // An empty list of points asks for the scene before any click: background alone, with no dot
    // and no line.
    waitForScene(x, w, {});
}

} // namespace

TEST(Startup, OpensItsWindowAndTracesReshapeBeforeTheFirstDisplay)
{
    Program program({.display = server().name(), .executable = GLUT_EVENTS_PROGRAM});
    // Two plain nextLine() calls, rather than a wait for one line, pin the order and let nothing
    // come before or between. Having both lines also means that the window exists by the time the
    // X client looks for it.
    EXPECT_EQ(program.nextLine(), "reshape() called...");
    EXPECT_EQ(program.nextLine(), "display() called...");

    XClient x(server().name());
    Window w = x.programWindow(program.pid());
    EXPECT_EQ(x.title(w), WINDOW_TITLE);
    VisualFacts v = x.visual(w);
    EXPECT_TRUE(v.trueColor);
    EXPECT_EQ(v.depth, 24);
    EXPECT_TRUE(v.glxRgba);
    EXPECT_FALSE(v.glxDoubleBuffered);
    expectStartupWindow(x, program);
}

TEST(Startup, DisplayOptionChoosesTheServerWithoutADisplayVariable)
{
    // No display is set in the options here, so the argument is the one place where this test
    // names the server.
    Program program({.args = {"-display", server().name()}, .executable = GLUT_EVENTS_PROGRAM});
    EXPECT_EQ(program.nextLine(), "reshape() called...");
    EXPECT_EQ(program.nextLine(), "display() called...");
    XClient x(server().name());
    expectStartupWindow(x, program);
}

TEST(Startup, SizeAndPositionWinOverAGeometryOption)
{
    // The geometry asked for, 120 by 80 at (10, 20), must leave no mark: the check below still
    // expects the values of config.h.
    Program program({.args = {"-geometry", "120x80+10+20"},
                     .display = server().name(),
                     .executable = GLUT_EVENTS_PROGRAM});
    EXPECT_EQ(program.nextLine(), "reshape() called...");
    EXPECT_EQ(program.nextLine(), "display() called...");
    XClient x(server().name());
    expectStartupWindow(x, program);
}

// An empty displayVariable and one naming a server that is not there are different cases, hence
// the optional.
struct Unreachable {
    const char* name;
    std::optional<std::string> displayVariable;
    std::vector<std::string> args;
};

class NoDisplay : public testing::TestWithParam<Unreachable> {};

TEST_P(NoDisplay, EndsWithTheToolkitsMessageAndWritesNothing)
{
    Program program({.args = GetParam().args,
                     .display = GetParam().displayVariable,
                     .executable = GLUT_EVENTS_PROGRAM});
    // Waiting for the end first means that the messages and the trace read below are complete.
    ExitStatus status = program.wait();
    // A program killed by a signal has no exit code to judge, so a normal exit is checked before
    // the code.
    EXPECT_TRUE(status.exited) << status.describe();
    EXPECT_NE(status.code, 0);
    EXPECT_NE(program.errors().find("failed to open display"), std::string::npos)
        << program.errors();
    EXPECT_TRUE(program.atEnd());
    EXPECT_TRUE(program.trace().empty()) << program.traceText();
}

INSTANTIATE_TEST_SUITE_P(
    Startup, NoDisplay,
    testing::Values(Unreachable{"NoDisplayVariable", std::nullopt, {}},
                    Unreachable{"DisplayVariableNamesNoServer", ":9999", {}},
                    Unreachable{"DisplayOptionNamesNoServer", std::nullopt, {"-display", ":9999"}}),
    [](const testing::TestParamInfo<Unreachable>& info) { return info.param.name; });

TEST(Startup, ResizingTheWindowReshapesAndRedraws)
{
    Program program({.display = server().name(), .executable = GLUT_EVENTS_PROGRAM});
    program.linesUntil("display() called...");
    XClient x(server().name());
    Window w = x.programWindow(program.pid());

    x.resize(w, 420, 160);
    // A late redraw from the first exposure may still come before the reshape, so redraws are
    // dropped; any other line there is a failure.
    EXPECT_EQ(withoutRedraws(program.linesUntil("reshape() called...")),
              std::vector<std::string>{});
    // The redraw must be the very next line after the reshape.
    EXPECT_EQ(program.nextLine(), "display() called...");
    Geometry g = x.geometry(w);
    EXPECT_EQ(g.width, 420);
    EXPECT_EQ(g.height, 160);
    waitForScene(x, w, {});
}
