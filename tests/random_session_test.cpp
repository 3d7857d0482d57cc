// Random sessions of real input, compared line by line with a reference model of the program,
// and the final picture probed. GLUT_EVENTS_SESSIONS=N runs N sessions (a soak),
// GLUT_EVENTS_SEED=S starts from seed S (alone, unless GLUT_EVENTS_SESSIONS is also set), and
// GLUT_EVENTS_SESSION_LENGTH=N sets the events per session.
#include "desktop/program.h"
#include "desktop/xclient.h"
#include "desktop/xvfb.h"
#include "model.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using namespace desktop;

namespace {

long setting(const char* name, long otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : otherwise;
}

// Sends the whole session without waiting, then a marker: F12 with the pointer at (0, 0).
void play(XClient& x, Window w, const std::vector<model::Event>& session)
{
    Geometry at = x.geometry(w);
    for (const model::Event& e : session) {
        if (e.kind == model::Event::Resize) {
            x.queueResize(w, e.x, e.y);
            continue;
        }
        x.queuePointer(at, e.x, e.y);
        if (e.kind == model::Event::Press || e.kind == model::Event::Release) {
            x.queueButton(e.button, e.kind == model::Event::Press);
        } else {
            x.queueTap(e.key);
        }
    }
    x.queuePointer(at, 0, 0);
    x.queueTap("F12");
    x.sync();
}

std::string firstDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual)
{
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) {
        i++;
    }
    std::ostringstream out;
    out << "first difference at traced line " << i << ":\n";
    for (size_t k = i >= 3 ? i - 3 : 0;
         k < std::min(i + 4, std::max(expected.size(), actual.size())); k++) {
        out << (k == i ? "> " : "  ") << "expected \"" << (k < expected.size() ? expected[k] : "")
            << "\"  got \"" << (k < actual.size() ? actual[k] : "") << "\"\n";
    }
    return out.str();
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
        model::Model expected;
        for (const auto& e : session) {
            expected.apply(e);
        }
        std::vector<std::string> lines = expected.lines();
        lines.emplace_back("0 0 ");

        Program program({.display = server().name(), .executable = GLUT_EVENTS_PROGRAM});
        program.linesUntil("display() called...");
        Window w = x.programWindow();
        const size_t start = program.trace().size();
        play(x, w, session);
        std::vector<std::string> actual;
        try {
            actual = program.traced(lines.size());
        } catch (const std::runtime_error&) {
            // Fewer lines than the model predicts: compare what did come.
            actual = withoutRedraws(
                {program.trace().begin() + static_cast<long>(start), program.trace().end()});
        }
        ASSERT_TRUE(actual == lines) << firstDifference(lines, actual);

        Geometry g = x.geometry(w);
        ASSERT_EQ(g.width, expected.width());
        ASSERT_EQ(g.height, expected.height());
        ASSERT_NO_THROW(waitForScene(x, w, expected.dots()));
        ASSERT_TRUE(program.running());
    }
}
