// SPDX-License-Identifier: MIT
// The tests' own X client: a server it cannot reach, and a window that is gone, are errors
// for the caller that leave nothing open and the process running.
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace desktop;

namespace {

// The message of what `f` throws, or "" if it throws nothing.
template <typename F> std::string thrown(F f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// No client made a window of this id: client 255's last resource.
constexpr Window GONE = 0x1fffffff;

} // namespace

TEST(XClient, ThrowsWhenItCannotOpenTheProgramsDisplay)
{
    EXPECT_EQ(thrown([] { XClient x(":9999"); }), "cannot open display :9999");
}

TEST(XClient, ThrowsWhenItCannotOpenTheDisplayItsInputGoesTo)
{
    // The program's display is open by then, and is closed again.
    EXPECT_EQ(thrown([] {
                  XClient x(server().name(), {":9999", 0, 0});
              }),
              "cannot open display :9999");
}

TEST(XClient, AWindowThatIsGoneIsTheCallersErrorAndTheConnectionCarriesOn)
{
    XClient x(server().name());
    EXPECT_EQ(thrown([&] { x.geometry(GONE); }), "the window is gone");
    EXPECT_EQ(thrown([&] { x.capture(GONE); }), "the window is gone");
    EXPECT_EQ(x.title(GONE), "");
    // Errors no one asks about are dropped, and later requests are answered as before.
    x.resize(GONE, 10, 10);
    Program program({.display = server().name(), .executable = GLUT_EVENTS_PROGRAM});
    program.linesUntil("display() called...");
    Window w = x.programWindow(program.pid());
    EXPECT_EQ(x.title(w), "GLUT mouse and keyboard events!");
    EXPECT_EQ(x.geometry(w).width, 300);
}
