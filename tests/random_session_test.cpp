// SPDX-License-Identifier: MIT
// Random sessions of real input, compared line by line with a reference model of the program,
// and the final picture probed. GLUT_EVENTS_SESSIONS=N runs N sessions (a soak),
// GLUT_EVENTS_SEED=S starts from seed S (alone, unless GLUT_EVENTS_SESSIONS is also set), and
// GLUT_EVENTS_SESSION_LENGTH=N sets the events per session.
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "play.h"
#include "program_probes.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace desktop;
using namespace probes;

namespace {

long setting(const char* name, long otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : otherwise;
}

} // namespace

TEST(RandomSessions, MatchTheReferenceModel)
{
    const long seed = setting("GLUT_EVENTS_SEED", 1);
    const long sessions = setting("GLUT_EVENTS_SESSIONS", std::getenv("GLUT_EVENTS_SEED") ? 1 : 4);
    const long length = setting("GLUT_EVENTS_SESSION_LENGTH", 300);

    XClient x(server().name());
    for (long s = seed; s < seed + sessions; s++) {
        SCOPED_TRACE("seed " + std::to_string(s) +
                     " (rerun with GLUT_EVENTS_SEED=" + std::to_string(s) + ")");
        std::mt19937 random(static_cast<std::mt19937::result_type>(s));
        auto session = model::randomSession(random, static_cast<int>(length), 1024, 768);
        Program program({.display = server().name(), .executable = GLUT_EVENTS_PROGRAM});
        program.linesUntil("display() called...");
        Window w = x.programWindow(program.pid());
        model::Player player(x, w);

        // The whole session without waiting, then a marker: F12 with the pointer at (0, 0).
        model::Model expected;
        model::ExpectedTrace trace;
        session.push_back({model::Event::Special, 0, "F12", 0, 0});
        for (const model::Event& e : session) {
            player.queue(e);
            trace.play(expected, e);
        }
        x.sync();
        std::string difference = trace.firstDifference(model::tracedLines(program));
        ASSERT_TRUE(difference.empty()) << difference;

        Geometry g = x.geometry(w);
        ASSERT_EQ(g.width, expected.width());
        ASSERT_EQ(g.height, expected.height());
        ASSERT_NO_THROW(waitForScene(x, w, expected.dots()));
        ASSERT_TRUE(program.running());
    }
}
