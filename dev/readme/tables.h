// SPDX-License-Identifier: MIT
// The tour's transcripts (what glut-events-replay --calls prints) and the README's tables made
// from them: which calls each kind of event brings, on each desktop.
#pragma once

#include "desktop/desktop_session.h"

#include <optional>
#include <string>
#include <vector>

namespace tour {

// The parts of the text between the separators: n separators, n + 1 parts.
std::vector<std::string> split(const std::string& text, const std::string& separator);

// One event of a transcript: the command after "# ", and every line it caused.
struct Event {
    std::string command;
    std::vector<std::string> lines;
};

// Splits a transcript at its "# " annotations. "# wrote FILE" belongs to its shot; "# the
// program ended with ..." stays with the event that ended it.
std::vector<Event> events(const std::vector<std::string>& transcript);

// The table row that an event of this command belongs to ("left click", "arrow key"), or "" for
// a command that calls nothing (shot).
std::string rowOf(const std::string& command);
// The rows, in the table's order.
const std::vector<std::string>& rows();

// An event's calls in short: "mouse↓ 40 250 -> 40 50" would be too much, so only the names,
// mouse with its button state: "mouse↓ display mouse↑ display"; "exit 0" where it ended the
// program.
std::string summary(const Event& event);

// For each row, the summaries seen in these transcripts, in order of first appearance.
std::vector<std::vector<std::string>>
summaries(const std::vector<std::vector<std::string>>& transcripts);

struct Column {
    std::string heading;
    std::vector<std::vector<std::string>> cells; // per row: the summaries seen
};

// The table of calls by event and desktop, in Markdown; a cell lists what the runs showed,
// separated by " or ".
std::string desktopsTable(const std::vector<Column>& columns);
// The same table read back: per column, per row, the summaries it allows.
std::vector<Column> parseDesktopsTable(const std::string& markdown);

// The transcript that the runs gave most often, of those the shortest: the one the README
// shows, whose merged redraws it then explains.
const std::vector<std::string>&
mostCommon(const std::vector<std::vector<std::string>>& transcripts);

// The table of what the toolkit calls for each kind of event, with the program's lines, made
// from the first event of each row in one transcript.
std::string callsTable(const std::vector<std::string>& transcript);

// The text between "<!-- NAME -->" and "<!-- end NAME -->" in a README, without the markers'
// lines; throws if the markers are not there.
std::string section(const std::string& readme, const std::string& name);
// The README with that text replaced.
std::string withSection(const std::string& readme, const std::string& name,
                        const std::string& text);

// One column of the table: what plays the tour there, as a command line to which the script's
// path is added, and what its environment needs besides.
struct Player {
    std::string name;    // for test names: "Bare", "Gnome", "Browser"
    std::string heading; // the column's heading in the README
    std::vector<std::string> command;
    std::vector<std::string> env = {};
    std::optional<desktop::Kind> desktop = {}; // the desktop it plays on: none for the browser
};

// Every column: the replay tool with --calls on each desktop, the Windows build under Wine, and
// the page in Chromium (its tour script, run by node).
std::vector<Player> players(const std::string& replayTool, const std::string& windowsCalls,
                            const std::string& pageTour, const std::string& webBuild);

// Plays the tour at `tourPath` with a player and returns its transcript. The player runs in a
// scratch directory, where its screenshot goes. Throws if the player fails.
std::vector<std::string> playTour(const Player& player, const std::string& tourPath);

} // namespace tour
