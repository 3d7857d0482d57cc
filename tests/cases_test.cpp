// SPDX-License-Identifier: MIT
// The browser tests' copy of the shared test cases (tests/page/cases.mjs) against tests/cases.h.
#include "cases.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

// Compares text, not parsed values, so the line in cases.mjs must match in spacing and final
// semicolon too.
TEST(SharedCases, TheBrowserTestsClickWhereTheDesktopTestsDo)
{
    std::ostringstream clicks;
    clicks << "[";
    for (size_t i = 0; i < cases::fiveClicks.size(); i++) {
        // The separator goes before each point but the first: [[40, 260], [260, 240] and so on.
        clicks << (i ? ", " : "") << "[" << cases::fiveClicks[i].x << ", " << cases::fiveClicks[i].y
               << "]";
    }
    clicks << "]";
    const std::string wanted = "export const fiveClicks = " + clicks.str() + ";";

    const std::string path = GLUT_EVENTS_TESTS_DIR "/page/cases.mjs";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::string line, found;
    while (std::getline(in, line)) {
        // Searching back from position 0 can match only at the line's start.
        if (line.rfind("export const fiveClicks = ", 0) == 0) {
            found = line;
        }
    }
    // If no line matched, found is still empty and this fails too.
    EXPECT_EQ(found, wanted) << path << " must state the clicks of tests/cases.h";
}
