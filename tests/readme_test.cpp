// SPDX-License-Identifier: MIT
// The documents against the program: the tour, played with the calls shown on every desktop,
// under Wine and in the page, gives the transcript beside its script (tour/trace.txt),
// the README's table of calls and the desktops' table (docs/desktops.md).
#include "desktop/posix_fd.h"
#include "desktop/wine_prefix.h"
#include "dev/readme/tables.h"
#include "trace/call_lines.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace desktop;
using namespace trace;
using namespace tour;
using Lines = std::vector<std::string>;

namespace tour {
// A failure names the column, not the bytes of its player.
void PrintTo(const Player& p, std::ostream* os)
{
    *os << p.name;
}
} // namespace tour

namespace {

// Whether the callback of `call` writes `line` as its line number `index` (from 0).
bool writes(const std::string& call, size_t index, const std::string& line)
{
    std::string name = callName(call);
    Lines a = split(call.substr(name.size() + 1, call.size() - name.size() - 2), ", ");
    if (name == "display" || name == "reshape") {
        return index == 0 && line == name + "() called...";
    }
    if (name == "mouse") {
        return index == 0 && a[0] == "GLUT_LEFT_BUTTON" && a[1] == "GLUT_DOWN" &&
               line.starts_with(a[2] + " " + a[3] + " -> ");
    }
    if (name == "keyboard") {
        return index == 0 && a[0] == "27" && line == "escape pressed";
    }
    if (name == "special") {
        const Lines arrows = {"left key pressed", "up key pressed", "right key pressed",
                              "down key pressed"};
        return index == 0 ? line == a[1] + " " + a[2] + " "
                          : index == 1 && std::count(arrows.begin(), arrows.end(), line) == 1;
    }
    return false;
}

// The first line of the program's own that its callback cannot have written, because the call
// line before it is another callback's, or "": every line must come after its own call.
std::string misplaced(const Lines& transcript)
{
    std::string call;
    size_t index = 0;
    for (size_t i = 0; i < transcript.size(); i++) {
        const std::string& line = transcript[i];
        if (isCallLine(line)) {
            call = line;
            index = 0;
        } else if (!line.starts_with("# ")) {
            if (!writes(call, index++, line)) {
                return "line " + std::to_string(i + 1) + " \"" + line + "\" after \"" + call + "\"";
            }
        }
    }
    return "";
}

// A display() call is the toolkit's deferred work. Redraws pending together merge into one call,
// a window system may expose a window once more or not, and on a busy machine the redraw that
// an event asked for can come only once the next event is under way. So a row of display()
// calls may be one call or several, and at an event's start or end it may be there or not; the
// display() calls between an event's other calls, and those calls, may not differ.
std::string timingFree(const std::string& summary)
{
    Lines words = split(summary, " ");
    while (!words.empty() && words.front() == "display") {
        words.erase(words.begin());
    }
    while (!words.empty() && words.back() == "display") {
        words.pop_back();
    }
    std::string kept;
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i] != "display" || words[i - 1] != "display") {
            kept += (kept.empty() ? "" : " ") + words[i];
        }
    }
    return kept;
}

bool allowed(const std::vector<std::string>& cell, const std::string& measured)
{
    return std::any_of(cell.begin(), cell.end(), [&](const std::string& listed) {
        return timingFree(listed) == timingFree(measured);
    });
}

// Where the measured transcript differs from the one kept, other than in the timing of redraws.
std::string differences(const Lines& readme, const Lines& measured)
{
    std::vector<Event> want = events(readme), got = events(measured);
    if (want.size() != got.size()) {
        return "tour/trace.txt has " + std::to_string(want.size()) + " events, the run " +
               std::to_string(got.size());
    }
    for (size_t i = 0; i < want.size(); i++) {
        if (want[i].lines == got[i].lines) {
            continue;
        }
        auto ownLines = [](const Event& e) {
            Lines own = withoutCalls(e.lines);
            own.erase(std::remove(own.begin(), own.end(), "display() called..."), own.end());
            return own;
        };
        auto quoted = [](const Lines& lines) {
            std::string text;
            for (const std::string& line : lines) {
                text += (text.empty() ? "\"" : " \"") + line + "\"";
            }
            return text.empty() ? std::string("nothing") : text;
        };
        if (want[i].command == got[i].command && ownLines(want[i]) != ownLines(got[i])) {
            return "event \"" + want[i].command + "\": tour/trace.txt shows the program writing " +
                   quoted(ownLines(want[i])) + ", the run gave " + quoted(ownLines(got[i]));
        }
        if (want[i].command != got[i].command ||
            timingFree(summary(want[i])) != timingFree(summary(got[i]))) {
            return "event \"" + want[i].command + "\": tour/trace.txt shows \"" + summary(want[i]) +
                   "\", the run gave \"" + summary(got[i]) + "\"";
        }
    }
    return "";
}

class Readme : public testing::TestWithParam<Player> {};

TEST_P(Readme, TheTourGivesTheCallsThatTheReadmeShows)
{
    if (GetParam().name == "Windows" && !wineInstalled()) {
        GTEST_SKIP() << noWine;
    }
    const std::string readme = readFile(GLUT_EVENTS_README);
    const std::string desktops = readFile(GLUT_EVENTS_DESKTOPS_DOC);
    const Lines transcript = playTour(GetParam(), GLUT_EVENTS_TOUR);
    EXPECT_EQ(misplaced(transcript), "");

    std::vector<Column> columns = parseDesktopsTable(section(desktops, "desktops"));
    auto column = std::find_if(columns.begin(), columns.end(),
                               [](const Column& c) { return c.heading == GetParam().heading; });
    ASSERT_NE(column, columns.end())
        << "docs/desktops.md's table has no column " << GetParam().heading;
    std::vector<std::vector<std::string>> measured = summaries({transcript});
    for (size_t r = 0; r < rows().size(); r++) {
        for (const std::string& s : measured[r]) {
            EXPECT_TRUE(allowed(column->cells[r], s))
                << rows()[r] << ": the tour gave \"" << s << "\", which docs/desktops.md's cell "
                << "does not list (remake it with glut-events-readme)";
        }
    }

    // The tour's transcript beside its script, and the README's table of calls made from it.
    if (GetParam().name == "Bare") {
        Lines shown = split(readFile(GLUT_EVENTS_TOUR_TRACE), "\n");
        if (!shown.empty() && shown.back().empty()) {
            shown.pop_back();
        }
        EXPECT_EQ(differences(shown, transcript), "");
        EXPECT_EQ(section(readme, "calls"), callsTable(shown));
    }
}

INSTANTIATE_TEST_SUITE_P(Tour, Readme,
                         testing::ValuesIn(players(GLUT_EVENTS_REPLAY, GLUT_EVENTS_WINDOWS_CALLS,
                                                   GLUT_EVENTS_PAGE_TOUR, GLUT_EVENTS_WEB_BUILD)),
                         [](const testing::TestParamInfo<Player>& info) {
                             return info.param.name;
                         });

} // namespace
