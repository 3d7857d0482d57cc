// SPDX-License-Identifier: MIT
// Where the trace goes and how the program ends when things around it go wrong: standard output
// to a file, to a reader that stops reading, to a full device; the X server dying under it.
#include "cases.h"
#include "config.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "program_probes.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace desktop;
using namespace trace;
using namespace probes;
using Lines = std::vector<std::string>;

namespace {

// A file that cannot be opened gives an empty list, just as an empty one does, so callers check
// for that. A last line without a newline still counts.
Lines readLines(const std::string& path)
{
    std::ifstream in(path);
    Lines lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<Point> threeClicks = {{30, 40}, {150, 250}, {270, 40}};

// Three clicks, an arrow key and Escape, queued at once.
void clicksArrowEscape(XClient& x, Window w)
{
    Geometry at = x.geometry(w);
    for (Point p : threeClicks) {
        x.queueClick(at, p.x, p.y);
    }
    // The special-key callback writes where the pointer is, so it is put at a known point first:
    // this is the "12 34 " of the expected trace.
    x.queuePointer(at, 12, 34);
    x.queueTap("Up");
    x.queueTap("Escape");
    x.sync();
}

// One line for each click, two for the arrow key, one for Escape. Redraw lines are left out
// because their number depends on timing.
const Lines clicksArrowEscapeTrace = {"reshape() called...",
                                      cases::clickLine(threeClicks[0]),
                                      cases::clickLine(threeClicks[1]),
                                      cases::clickLine(threeClicks[2]),
                                      "12 34 ",
                                      "up key pressed",
                                      "escape pressed"};

} // namespace

TEST(Output, ToARegularFileEveryLineArrivesInOrder)
{
    ScratchDirectory dir;
    const std::string trace = dir.file("trace.txt");
    Program program(
        {.display = server().name(), .stdoutPath = trace, .executable = GLUT_EVENTS_PROGRAM});
    XClient x(server().name());
    clicksArrowEscape(x, x.waitForWindow(WINDOW_TITLE));

    // The file is read only after the program has ended, when nothing more can be added to it.
    ExitStatus status = program.wait();
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
    Lines lines = readLines(trace);
    ASSERT_FALSE(lines.empty());
    // Checked with the redraws still in the list: not even a redraw may come before the first
    // reshape.
    EXPECT_EQ(lines.front(), "reshape() called...");
    EXPECT_EQ(withoutRedraws(lines), clicksArrowEscapeTrace);
}

TEST(Output, AReaderThatStopsReadingLosesNothing)
{
    Program program({.display = server().name(), .executable = GLUT_EVENTS_PROGRAM});
    // Reads past the startup lines, so that what is left in the pipe comes from the keys below.
    program.linesUntil("display() called...");
    XClient x(server().name());
    Window w = x.programWindow(program.pid());
    Geometry at = x.geometry(w);

    // Arrow keys until the pipe is full and the program waits in write(), then more while it
    // waits: they queue up in the X server.
    x.queuePointer(at, 12, 34);
    int keys = 0;
    auto deadline = Clock::now() + timeout();
    // The loop watches for the blocked state instead of relying on a pipe size. Each key writes at
    // least 7 + 18 = 25 bytes, so a pipe of 65536 bytes is full after at most 2622 keys, in the
    // sixth round.
    while (!program.blockedWritingStdout()) {
        ASSERT_LT(Clock::now(), deadline) << "the program never blocked on its full pipe";
        for (int i = 0; i < 500; i++, keys++) {
            x.queueTap("Right");
        }
        x.sync();
    }
    for (int i = 0; i < 5000; i++, keys++) {
        x.queueTap("Right");
    }
    x.sync();
    // Nothing has been read since the keys began, so the program must still be stuck in the same
    // place.
    EXPECT_TRUE(program.blockedWritingStdout());

    // Both loops count into `keys`, and each key owes two lines, in this order.
    Lines expected;
    for (int i = 0; i < keys; i++) {
        expected.emplace_back("12 34 ");
        expected.emplace_back("right key pressed");
    }
    // Reading starts only here; it empties the pipe and lets the program go on to the keys still
    // queued.
    ASSERT_EQ(program.traced(expected.size()), expected);
    EXPECT_TRUE(program.running());
}

TEST(Output, OnAFullDeviceTheProgramKeepsAnsweringAndEscapeStillEndsIt)
{
    // Every write to /dev/full fails with ENOSPC, so there is no trace to read and the picture has
    // to show that the clicks were handled.
    Program program(
        {.display = server().name(), .stdoutPath = "/dev/full", .executable = GLUT_EVENTS_PROGRAM});
    XClient x(server().name());
    Window w = x.waitForWindow(WINDOW_TITLE);
    std::vector<Point> drawn;
    for (Point p : threeClicks) {
        x.click(w, p.x, p.y);
        drawn.push_back(cases::drawnAt(p));
    }
    waitForScene(x, w, drawn);
    EXPECT_TRUE(program.running());

    x.tap("Escape");
    ExitStatus status = program.wait();
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

TEST(ServerLoss, EndsTheProgramWithAFailureStatusAndNoHang)
{
    // A server of its own, since killing the shared one would take it from the other tests.
    Xvfb own;
    Program program({.display = own.name(), .executable = GLUT_EVENTS_PROGRAM});
    // The program must be up and drawing first, or a failure to connect could pass for the loss of
    // the server.
    program.linesUntil("display() called...");
    own.kill();
    ExitStatus status = program.wait(timeout(std::chrono::milliseconds(5000)));
    // A nonzero exit code and death by a signal both pass; only a clean exit fails.
    EXPECT_FALSE(status.exited && status.code == 0) << status.describe();
    EXPECT_TRUE(program.atEnd());
}
