// SPDX-License-Identifier: MIT
// The settings are the learner's to change: with other dots, colours and window size in
// src/config.h, a copy of this checkout builds, and the tests that take those settings from
// there pass on it.
#include "desktop/desktop_daemon.h"
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace desktop;

namespace {

// Only the first match is changed. Text that is not found ends the test with an error, since a
// setting reworded in src/config.h would otherwise leave its old value in place and the test would
// pass without trying another one.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    auto at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("src/config.h has no \"" + from + "\"");
    }
    return text.replace(at, from.size(), to);
}

// What failed: the end of a command's output.
std::string tail(const std::string& text)
{
    return text.size() > 6000 ? "..." + text.substr(text.size() - 6000) : text;
}

} // namespace

TEST(Settings, OtherDotsColoursAndWindowSizeBuildAndTheTestsThatTakeThemPass)
{
    // Both paths come from macros holding string literals that the build defines.
    const std::string copy = GLUT_EVENTS_SETTINGS_COPY, build = copy + "/build";
    mirror(GLUT_EVENTS_CHECKOUT, copy);
    std::string config = readFile(copy + "/src/config.h");
    // Width and height get different values, 360 and 320, so that code which mixes them up is
    // noticed. Each left side must match src/config.h to the character.
    for (auto [from, to] :
         {std::pair{"WINDOW_WIDTH = 300;", "WINDOW_WIDTH = 360;"},
          {"WINDOW_HEIGHT = 300;", "WINDOW_HEIGHT = 320;"},
          {"DOT_SIZE = 5.0f;", "DOT_SIZE = 9.0f;"},
          {"LINE_COLOUR[3] = {0.0f, 1.0f, 0.0f};", "LINE_COLOUR[3] = {1.0f, 1.0f, 0.0f};"},
          {"DOT_COLOUR[3] = {1.0f, 0.0f, 0.0f};", "DOT_COLOUR[3] = {0.0f, 0.4f, 1.0f};"}}) {
        config = replaced(config, from, to);
    }
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before cmake reads it.
    std::ofstream(copy + "/src/config.h", std::ios::trunc) << config;

    // hardware_concurrency() may return 0 when the count is unknown; the 2 covers that.
    const std::string cores = std::to_string(std::max(2u, std::thread::hardware_concurrency()));
    const std::string log = copy + "/settings.log";
    const milliseconds limit = timeout(milliseconds(480000));
    try {
        runToEnd({"cmake", "-S", copy, "-B", build, "-G", "Ninja",
                  "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DGLUT_EVENTS_WERROR=" GLUT_EVENTS_WERROR},
                 {}, log, limit);
        runToEnd({"ninja", "-C", build, "startup_test", "render_test", "mouse_test",
                  "keyboard_test", "mouse_state_test", "flush_test", "output_test",
                  "random_session_test", "calls_test"},
                 {}, log, limit);
        // The pattern is held at its start and open at its end: it picks tests by prefix, so
        // `Mouse` takes in names beginning `MouseState` too.
        runToEnd({"ctest", "--test-dir", build, "-j", cores, "--output-on-failure", "-R",
                  "^(Startup|Sizes|Stores|DisplayStore|Mouse|MouseState|Edges|Callbacks|Output|"
                  "Special|Characters|PositionOnly|Arrows|Ending|RandomSessions|Calls)"},
                 {}, log, limit);
    } catch (const std::exception& e) {
        FAIL() << tail(e.what());
    }
}
