// SPDX-License-Identifier: MIT
// One whole session of real input on each desktop that learners use: a bare X server, a classic
// window manager, GNOME and KDE on Wayland (the program an X client of their Xwayland, its
// input routed through the compositor), and the Windows build under Wine. Where a desktop
// legitimately differs, the test names the difference and accepts that much and no more.
#include "cases.h"
#include "config.h"
#include "desktop/delivery.h"
#include "desktop/desktop_session.h"
#include "desktop/program_process.h"
#include "desktop/wine_prefix.h"
#include "desktop/x11_client.h"
#include "program_probes.h"

#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace desktop;
using namespace trace;
using namespace probes;
using Lines = std::vector<std::string>;

namespace {

const std::string redraw = "display() called...";

struct DesktopCase {
    const char* name;
    Kind kind;
    bool windows; // the Windows build, under Wine
};

Delivery delivery(const DesktopCase& c, unsigned int button)
{
    return buttonDelivery(c.kind, c.windows, button);
}

// A session on one desktop: the desktop, the program on it, and an X client that sees its
// window and sends input where the desktop takes it.
class DesktopSession : public testing::TestWithParam<DesktopCase> {
  protected:
    DesktopSession() : desktop(GetParam().kind)
    {
        if (GetParam().windows && desktop::wineInstalled()) {
            if (::access(GLUT_EVENTS_WINDOWS_PROGRAM, X_OK) != 0) {
                throw std::runtime_error(std::string("no Windows build at ") +
                                         GLUT_EVENTS_WINDOWS_PROGRAM +
                                         ": it needs MinGW-w64 (g++-mingw-w64-x86-64)");
            }
            wine.emplace(desktop.display());
        }
        x.emplace(desktop.display(), desktop.input());
    }

    // Starts the program and reads its first two lines.
    Lines start()
    {
        Program::Options options{.display = desktop.display(),
                                 .env = desktop.programEnvironment(),
                                 .executable = GLUT_EVENTS_PROGRAM};
        if (wine) {
            options.executable = GLUT_EVENTS_WINDOWS_PROGRAM;
            Lines more = wine->environment();
            options.env.insert(options.env.end(), more.begin(), more.end());
        }
        program.emplace(options);
        // The first window on a fresh desktop waits for the window manager's first frame,
        // which may first load the fonts and theme it decorates with.
        milliseconds firstWindow = timeout(milliseconds(60000));
        Lines first = {program->nextLine(firstWindow), program->nextLine(firstWindow)};
        window = x->programWindow(program->pid());
        return first;
    }

    // One button event, and what the program wrote before the redraw it must cause.
    Lines press(int px, int py, unsigned int button = 1)
    {
        x->movePointer(window, px, py);
        pointer = {px, py};
        x->button(button, true);
        return program->linesUntil(redraw);
    }
    Lines release(unsigned int button = 1)
    {
        x->button(button, false);
        return program->linesUntil(redraw);
    }

    // F12 where the pointer is: everything written before its position line, and the
    // redraws still owed to earlier events once the program has settled. On Windows a redraw
    // waits until no input is queued (paint comes last), so "nothing at all" takes two
    // markers: nothing before the first, and nothing between the two.
    Lines beforeMarker()
    {
        x->tap("F12");
        return program->linesUntilSettled(std::to_string(pointer.x) + " " +
                                          std::to_string(pointer.y) + " ");
    }
    Lines quiet()
    {
        Lines lines = beforeMarker();
        Lines more = beforeMarker();
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    }
    // The marker with the pointer moved to (px, py) first.
    Lines markerAt(int px, int py)
    {
        x->movePointer(window, px, py);
        pointer = {px, py};
        return beforeMarker();
    }
    // Puts the pointer at (px, py), once the program has had everything before.
    void pointAt(int px, int py) { ASSERT_EQ(markerAt(px, py), Lines{}); }

    Desktop desktop;
    std::optional<WinePrefix> wine;
    std::optional<XClient> x;
    std::optional<Program> program;
    Window window = 0;
    Point pointer = {};
};

// Only redraws, or at most `n` of them.
testing::AssertionResult onlyRedraws(const Lines& lines, size_t n)
{
    if (withoutRedraws(lines).empty() && lines.size() <= n) {
        return testing::AssertionSuccess();
    }
    std::string text;
    for (const auto& l : lines) {
        text += "\n  \"" + l + "\"";
    }
    return testing::AssertionFailure() << "expected at most " << n << " redraws, got:" << text;
}

} // namespace

TEST_P(DesktopSession, AWholeSessionOfRealInput)
{
    if (GetParam().windows && !desktop::wineInstalled()) {
        GTEST_SKIP() << desktop::noWine;
    }
    {
        SCOPED_TRACE("start");
        ASSERT_EQ(start(), (Lines{"reshape() called...", redraw}));
        // A release that a loaded machine delays past the repeat delay must not turn one key
        // into several: the markers below count on one line per tap.
        EXPECT_FALSE(x->keysRepeat());
        Geometry g = x->geometry(window);
        EXPECT_EQ(g.width, WINDOW_WIDTH);
        EXPECT_EQ(g.height, WINDOW_HEIGHT);
        // With no window manager the window is exactly where the program asks; a window
        // manager puts its frame there, and the window inside it.
        if (desktop.kind() == Kind::Bare && !GetParam().windows) {
            EXPECT_EQ(g.x, WINDOW_X);
            EXPECT_EQ(g.y, WINDOW_Y);
        }
        waitForScene(*x, window, {});
        // The first exposure may be answered by one more, late redraw; a compositor, which
        // places and shows the window in steps, may bring two (kwin always brings one).
        x->movePointer(window, 150, 150);
        pointer = {150, 150};
        x->button(1, true);
        EXPECT_TRUE(
            onlyRedraws(program->linesUntil("150 150 -> 150 150"), desktop.composited() ? 2 : 1));
        EXPECT_EQ(program->nextLine(), redraw);
        EXPECT_EQ(release(), Lines{});
        EXPECT_EQ(press(150, 150, 3), Lines{});
        EXPECT_EQ(release(3), Lines{});
        waitForScene(*x, window, {});
    }
    for (unsigned int button : {2u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("button " + std::to_string(button));
        switch (delivery(GetParam(), button)) {
        case Delivery::PressAndRelease:
            EXPECT_EQ(press(150, 150, button), Lines{});
            EXPECT_EQ(release(button), Lines{});
            break;
        case Delivery::Notch:
            EXPECT_EQ(press(150, 150, button), Lines{});
            x->button(button, false);
            break;
        case Delivery::Nothing:
            x->movePointer(window, 150, 150);
            x->button(button, true);
            x->button(button, false);
            break;
        }
        // A left press, which writes a line, comes after all of the button's events: the
        // pointer's events reach the program in order, while a compositor may send keys
        // ahead of them. Before its line: nothing more, or for a notch (mouse(DOWN) and
        // mouse(UP) at once) the second redraw, if the two were handled in two passes.
        x->movePointer(window, 20, 20);
        x->button(1, true);
        Lines before = program->linesUntil("20 20 -> 20 280");
        if (delivery(GetParam(), button) == Delivery::Notch) {
            EXPECT_TRUE(onlyRedraws(before, 1));
        } else {
            EXPECT_EQ(before, Lines{});
        }
        EXPECT_EQ(program->nextLine(), redraw);
        EXPECT_EQ(release(), Lines{});
        EXPECT_EQ(press(150, 150, 3), Lines{});
        EXPECT_EQ(release(3), Lines{});
        waitForScene(*x, window, {});
    }
    {
        SCOPED_TRACE("five left clicks, then a sixth");
        for (size_t i = 0; i < cases::fiveClicks.size(); i++) {
            ASSERT_EQ(press(cases::fiveClicks[i].x, cases::fiveClicks[i].y),
                      Lines{cases::fiveClickLines[i]});
            EXPECT_EQ(release(), Lines{});
        }
        waitForScene(*x, window, cases::fiveDrawn);
        // The rest of the session expects these five points alone.
        ASSERT_EQ(press(150, 40), Lines{});
        EXPECT_EQ(release(), Lines{});
        waitForScene(*x, window, cases::fiveDrawn);
    }
    waitForScene(*x, window, cases::fiveDrawn);
    {
        SCOPED_TRACE("keys");
        for (const cases::Key& key : cases::keys) {
            if (!key.onEveryDesktop) {
                continue;
            }
            pointAt(cases::KEY_POINTER.x, cases::KEY_POINTER.y);
            x->tap(key.keysym);
            // Keys never redraw: the lines are compared whole. The marker is pressed elsewhere,
            // so that its line is not the key's.
            EXPECT_EQ(markerAt(0, 0), key.lines) << "key " << key.keysym;
        }
        waitForScene(*x, window, cases::fiveDrawn);
    }
    {
        SCOPED_TRACE("right press");
        EXPECT_EQ(press(200, 100, 3), Lines{});
        EXPECT_EQ(release(3), Lines{});
        waitForScene(*x, window, {});
    }
    if (wine && GetParam().kind == Kind::Bare && !desktop::wineReshapesWithoutWindowManager()) {
        // Wine 10 with no window manager: the X window takes the new size, the program is not
        // told. Nothing is written for it; the session goes on at the old size.
        x->resize(window, 200, 150);
        pointer = {0, 0};
        x->movePointer(window, 0, 0);
        EXPECT_TRUE(onlyRedraws(quiet(), 1));
    } else {
        SCOPED_TRACE("resize through the window manager");
        x->resize(window, 200, 150);
        EXPECT_TRUE(onlyRedraws(program->linesUntil("reshape() called..."), 1));
        EXPECT_EQ(program->nextLine(), redraw);
        Geometry g = x->geometry(window);
        EXPECT_EQ(g.width, 200);
        EXPECT_EQ(g.height, 150);
        // The window manager's own handling of the resize may expose the window once more.
        pointer = {0, 0};
        x->movePointer(window, 0, 0);
        EXPECT_TRUE(onlyRedraws(quiet(), 1));
        EXPECT_EQ(press(50, 30), Lines{"50 30 -> 50 120"});
        EXPECT_EQ(release(), Lines{});
        waitForScene(*x, window, {{50, 120}});
    }
    {
        SCOPED_TRACE("escape");
        x->tap("Escape");
        EXPECT_TRUE(onlyRedraws(program->linesUntil("escape pressed"), 1));
        EXPECT_TRUE(program->atEnd()) << "lines after escape:\n" << program->traceText();
        ExitStatus status = program->wait();
        EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
    }
    {
        SCOPED_TRACE("closed through the window manager");
        ASSERT_EQ(start(), (Lines{"reshape() called...", redraw}));
        if (desktop.managed()) {
            x->askWindowManagerToClose(window);
        } else {
            x->closeLikeWindowManager(window);
        }
        Lines after;
        while (!program->atEnd()) {
            after.push_back(program->nextLine());
        }
        // Losing the focus may redraw once more on the way out.
        EXPECT_TRUE(onlyRedraws(after, 2));
        ExitStatus status = program->wait();
        EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopSession,
                         testing::Values(DesktopCase{"Bare", Kind::Bare, false},
                                         DesktopCase{"Openbox", Kind::Openbox, false},
                                         DesktopCase{"Gnome", Kind::Gnome, false},
                                         DesktopCase{"Kde", Kind::Kde, false},
                                         DesktopCase{"WindowsOnBare", Kind::Bare, true},
                                         DesktopCase{"WindowsOnOpenbox", Kind::Openbox, true}),
                         [](const testing::TestParamInfo<DesktopCase>& info) {
                             return info.param.name;
                         });
