// SPDX-License-Identifier: MIT
// A session: the program running on the private server, settled after start-up, with a second
// X client on its window; the starting point of every end-to-end input test on that server.
// (desktop_test's DesktopSession is the same on any desktop, the browser tests' Session the
// same in the page.)
#pragma once

#include "cases.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "program_probes.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

// Each pass of the toolkit's loop handles every pending event, then redraws once if asked.
// So once a "display() called..." line has been read, any event sent afterwards is handled in
// a later pass, and the next redraw is that event's own. Button events always ask for one.
class Session : public testing::Test {
  protected:
    Session() : Session({.display = desktop::server().name(), .executable = GLUT_EVENTS_PROGRAM}) {}
    // Another build of the program, such as the one that shows its calls.
    explicit Session(desktop::Program::Options options)
        : program(std::move(options)), x(desktop::server().name())
    {
        program.linesUntil("display() called...");
        window = x.programWindow(program.pid());
        // The window's first exposure may be answered by a second, late redraw. A press
        // that is traced and then redrawn in the same pass proves every earlier redraw
        // written; a right click then leaves the store empty again.
        x.movePointer(window, 0, 0);
        x.button(1, true);
        program.linesUntil(cases::clickLine({0, 0}));
        program.linesUntil("display() called...");
        release(1);
        click(0, 0, 3);
    }

    // Presses a button at (px, py) and waits for the redraw it causes: returns what the
    // program wrote before that redraw.
    Lines press(int px, int py, unsigned int button = 1)
    {
        x.movePointer(window, px, py);
        x.button(button, true);
        return program.linesUntil("display() called...");
    }
    Lines release(unsigned int button = 1)
    {
        x.button(button, false);
        return program.linesUntil("display() called...");
    }
    // Press then release, each awaited; the lines they wrote before their redraws.
    Lines click(int px, int py, unsigned int button = 1)
    {
        Lines lines = press(px, py, button);
        Lines more = release(button);
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    }

    // Presses F12 with the pointer at (0, 0), inside the window whatever its size, and returns
    // every line the program wrote before that key's position line, then the redraws still
    // owed to earlier events once it has settled: all that earlier events wrote, or proof that
    // they wrote nothing.
    Lines linesBeforeMarker()
    {
        x.movePointer(window, 0, 0);
        x.tap("F12");
        return program.linesUntilSettled("0 0 ");
    }
    Lines tracedBeforeMarker() { return desktop::withoutRedraws(linesBeforeMarker()); }

    desktop::Program program;
    desktop::XClient x;
    desktop::Window window = 0;
};
