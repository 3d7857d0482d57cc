// SPDX-License-Identifier: MIT
// The tour's transcripts and the README's tables made from them.
#include "tables.h"

#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "trace/call_lines.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace tour {

using desktop::ExitStatus;
using desktop::Kind;
using desktop::milliseconds;
using desktop::Program;
using desktop::ScratchDirectory;
using desktop::timeout;
using trace::callName;
using trace::isCallLine;

namespace {

// Turns the output of tour runs into Markdown tables and puts them into marked sections of a
// document. A run arrives as lines from playTour; events groups them under their commands, and
// summaries or callsTable sorts those events into fixed rows by rowOf. The order of rows() ties
// the code together: a column's cells are indexed by it, both when desktopsTable writes them and
// when parseDesktopsTable reads them back. Bad input, such as a missing marker, a malformed row or
// a failed player, ends in an exception instead of a partial table.
const std::string ended = "# the program ended with ";

// The separator goes between parts only, so no parts give "" and a single part comes back bare.
// With the same separator it undoes split.
std::string join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); i++) {
        text += (i > 0 ? separator : "") + parts[i];
    }
    return text;
}

// "| a | b |" from its cells.
std::string tableRow(const std::vector<std::string>& cells)
{
    return "| " + join(cells, " | ") + " |\n";
}

// Undoes tableRow, given the line without its newline: "| a | b |" has 9 characters, the 5 from
// index 2 are "a | b", and split makes a and b of them. A cell that itself holds " | " would come
// back as two.
std::vector<std::string> tableCells(const std::string& line)
{
    // The opening and closing marks must not overlap: "| |" passes both other tests, but with 3
    // characters its size - 4 would wrap around.
    if (line.size() < 4 || !line.starts_with("| ") || line.substr(line.size() - 2) != " |") {
        throw std::runtime_error("not a table row: \"" + line + "\"");
    }
    return split(line.substr(2, line.size() - 4), " | ");
}

// Fills a cell for an event without calls or output, so that it still reads as one choice among
// several, as in "nothing or display".
const std::string nothing = "nothing";

} // namespace

// The separator must not be empty, or find would match at the same place for ever. Text without a
// separator, even "", gives one part, so the result is never empty.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos;
         from = at + separator.size()) {
        parts.push_back(text.substr(from, at - from));
    }
    // from is at most text.size() here, where substr gives "" instead of throwing; a text that
    // ends in a separator thus gets an empty last part.
    parts.push_back(text.substr(from));
    return parts;
}

std::vector<Event> events(const std::vector<std::string>& transcript)
{
    std::vector<Event> found;
    for (const std::string& line : transcript) {
        if (line.starts_with("# wrote ")) {
            continue;
        }
        // Has to come before the test for "# ", which this line would pass too and so open an
        // event of its own.
        if (line.starts_with(ended) && !found.empty()) {
            found.back().lines.push_back(line);
        } else if (line.starts_with("# ")) {
            found.push_back({line.substr(2), {}});
        } else if (found.empty()) {
            // Output before the first command has no event to belong to, so it is refused rather
            // than dropped.
            throw std::runtime_error("a transcript starts with \"# start\", not \"" + line + "\"");
        } else {
            found.back().lines.push_back(line);
        }
    }
    return found;
}

// These strings must match what rowOf returns and the first cells of the desktops' table. The one
// static vector also lets callers pair begin() and end() from separate calls.
const std::vector<std::string>& rows()
{
    static const std::vector<std::string> all = {
        "start",     "left click", "right click", "middle click", "wheel notch",
        "arrow key", "other key",  "letters",     "resize",       "Escape"};
    return all;
}

std::string rowOf(const std::string& command)
{
    std::string verb = command.substr(0, command.find(' '));
    // For "key Up" the argument starts at 4 and is "Up". A bare "start" has its argument at 6,
    // past its 5 characters, where substr would throw; min brings that back to 5 and gives "".
    std::string argument = command.substr(std::min(command.size(), verb.size() + 1));
    if (verb == "start") {
        return "start";
    }
    if (verb == "click") {
        return "left click";
    }
    if (verb == "rclick") {
        return "right click";
    }
    if (verb == "mclick") {
        return "middle click";
    }
    if (verb == "wheel") {
        return "wheel notch";
    }
    if (verb == "type") {
        return "letters";
    }
    if (verb == "resize") {
        return "resize";
    }
    if (verb == "key") {
        if (argument == "Escape") {
            return "Escape";
        }
        bool arrow =
            argument == "Up" || argument == "Down" || argument == "Left" || argument == "Right";
        return arrow ? "arrow key" : "other key";
    }
    return "";
}

std::string summary(const Event& event)
{
    std::vector<std::string> names;
    for (const std::string& line : event.lines) {
        std::string name = callName(line);
        if (name == "mouse") {
            // The button's state is read from the call's text, so a mouse call without GLUT_DOWN
            // between commas counts as a release.
            name += line.find(", GLUT_DOWN, ") != std::string::npos ? "↓" : "↑";
        }
        // The 12 is the length of "exit status ": what follows it is the code, so an ending with
        // exit status 0 becomes "exit 0".
        if (line.starts_with(ended + "exit status ")) {
            name = "exit " + line.substr(ended.size() + 12);
        }
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names.empty() ? nothing : join(names, " ");
}

std::vector<std::vector<std::string>>
summaries(const std::vector<std::vector<std::string>>& transcripts)
{
    std::vector<std::vector<std::string>> cells(rows().size());
    for (const auto& transcript : transcripts) {
        for (const Event& event : events(transcript)) {
            auto row = std::find(rows().begin(), rows().end(), rowOf(event.command));
            // Commands for which rowOf gives "" end up here and add to no cell.
            if (row == rows().end()) {
                continue;
            }
            auto& cell = cells[static_cast<size_t>(row - rows().begin())];
            std::string s = summary(event);
            // Events of one row share a cell, within a transcript as well as across them, so ten
            // identical clicks leave one summary. A row that no transcript reaches keeps an empty
            // cell.
            if (std::find(cell.begin(), cell.end(), s) == cell.end()) {
                cell.push_back(s);
            }
        }
    }
    return cells;
}

std::string desktopsTable(const std::vector<Column>& columns)
{
    std::vector<std::string> heading = {"event"}, rule = {"---"};
    for (const Column& c : columns) {
        heading.push_back(c.heading);
        rule.emplace_back("---");
    }
    // The rule is built without blanks, "|---|---|", a form that tableCells would refuse;
    // parseDesktopsTable steps over it.
    std::string table = tableRow(heading) + "|" + join(rule, "|") + "|\n";
    for (size_t r = 0; r < rows().size(); r++) {
        std::vector<std::string> cells = {rows()[r]};
        for (const Column& c : columns) {
            // at throws if a column has fewer cells than there are rows, as one with only a
            // heading does.
            cells.push_back(join(c.cells.at(r), " or "));
        }
        table += tableRow(cells);
    }
    return table;
}

std::vector<Column> parseDesktopsTable(const std::string& markdown)
{
    std::istringstream in(markdown);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("|")) {
            lines.push_back(line);
        }
    }
    // Ten rows with the heading and the rule make 12 lines. Checking this first keeps lines[0] and
    // lines[r + 2] in range below.
    if (lines.size() != rows().size() + 2) {
        throw std::runtime_error("the table of calls by desktop has " +
                                 std::to_string(lines.size()) + " lines, not " +
                                 std::to_string(rows().size() + 2));
    }
    std::vector<std::string> heading = tableCells(lines[0]);
    std::vector<Column> columns;
    // Cell 0 is the label "event", so desktop c of the heading becomes columns[c - 1], here and in
    // the rows below.
    for (size_t c = 1; c < heading.size(); c++) {
        columns.push_back({heading[c], {}});
    }
    for (size_t r = 0; r < rows().size(); r++) {
        std::vector<std::string> cells = tableCells(lines[r + 2]);
        // Each row must carry the label that rows() has at this place, since afterwards only the
        // index r tells which event a cell is for.
        if (cells.size() != heading.size() || cells[0] != rows()[r]) {
            throw std::runtime_error("row " + std::to_string(r + 1) + " should be \"" + rows()[r] +
                                     "\" with a cell for each desktop: \"" + lines[r + 2] + "\"");
        }
        for (size_t c = 1; c < cells.size(); c++) {
            columns[c - 1].cells.push_back(split(cells[c], " or "));
        }
    }
    return columns;
}

// The result refers into transcripts, which must outlive it.
const std::vector<std::string>& mostCommon(const std::vector<std::vector<std::string>>& transcripts)
{
    if (transcripts.empty()) {
        throw std::runtime_error("no transcript to choose from");
    }
    const std::vector<std::string>* best = &transcripts.front();
    long bestCount = 0;
    for (const auto& t : transcripts) {
        long count = std::count(transcripts.begin(), transcripts.end(), t);
        // Whole transcripts are compared, line by line. If one of 10 lines and one of 8 both came
        // twice, the shorter wins; with equal lengths too, the earlier stays. As bestCount starts
        // at 0, the first transcript is always taken.
        if (count > bestCount || (count == bestCount && t.size() < best->size())) {
            best = &t;
            bestCount = count;
        }
    }
    return *best;
}

std::string callsTable(const std::vector<std::string>& transcript)
{
    auto code = [](const std::vector<std::string>& lines) {
        std::vector<std::string> spans;
        for (const std::string& l : lines) {
            spans.push_back("`" + l + "`");
        }
        return spans.empty() ? nothing : join(spans, ", ");
    };
    std::string table =
        tableRow({"event", "in the tour", "the toolkit calls", "the program writes"}) +
        "|---|---|---|---|\n";
    std::vector<Event> all = events(transcript);
    for (const std::string& row : rows()) {
        auto event = std::find_if(all.begin(), all.end(),
                                  [&](const Event& e) { return rowOf(e.command) == row; });
        // Unlike summaries, which leaves a cell empty, this table needs an event for every row, so
        // the tour has to contain each kind.
        if (event == all.end()) {
            throw std::runtime_error("the transcript has no " + row);
        }
        std::vector<std::string> calls, written;
        std::string ending;
        for (const std::string& line : event->lines) {
            if (isCallLine(line)) {
                calls.push_back(line);
            } else if (line.starts_with(ended)) {
                // Dropping "# " gives "; then the program ended with exit status 0", added after
                // the code spans, or after "nothing" if the program wrote no line.
                ending = "; then " + line.substr(2);
            } else {
                written.push_back(line);
            }
        }
        table += tableRow({row, "`" + event->command + "`", code(calls), code(written) + ending});
    }
    return table;
}

std::string section(const std::string& readme, const std::string& name)
{
    std::string begin = "<!-- " + name + " -->\n", end = "<!-- end " + name + " -->\n";
    size_t from = readme.find(begin);
    // The end marker is looked for only after the opening one. A missing opening marker passes its
    // npos on, so the one test below covers both.
    size_t to = from == std::string::npos ? from : readme.find(end, from);
    if (to == std::string::npos) {
        throw std::runtime_error("the README has no section marked \"" + name + "\"");
    }
    return readme.substr(from + begin.size(), to - from - begin.size());
}

std::string withSection(const std::string& readme, const std::string& name, const std::string& text)
{
    std::string old = section(readme, name);
    // The 10 counts the marker's characters around the name: 5 in "<!-- " and 5 in " -->" with its
    // newline. The find can't fail, since section has thrown already if a marker is missing.
    size_t at = readme.find("<!-- " + name + " -->\n") + name.size() + 10;
    // Both markers stay, so the section can be replaced again. The text should end with a newline,
    // as the tables do, to keep the end marker on its own line.
    return readme.substr(0, at) + text + readme.substr(at + old.size());
}

std::vector<Player> players(const std::string& replayTool, const std::string& windowsCalls,
                            const std::string& pageTour, const std::string& webBuild)
{
    auto replay = [&](const std::string& desktop) {
        return std::vector<std::string>{replayTool, "--calls", "--desktop", desktop};
    };
    // The same desktop as Openbox, with another program to play.
    std::vector<std::string> windows = replay("openbox");
    windows.insert(windows.end(), {"--program", windowsCalls});
    return {
        {"Bare", "bare X", replay("bare"), {}, Kind::Bare},
        {"Openbox", "openbox", replay("openbox"), {}, Kind::Openbox},
        {"Gnome", "GNOME (mutter, Xwayland)", replay("gnome"), {}, Kind::Gnome},
        {"Kde", "KDE (kwin, Xwayland)", replay("kde"), {}, Kind::Kde},
        {"Windows", "Windows (Wine, openbox)", windows, {}, Kind::Openbox},
        {"Browser",
         "browser (Chromium)",
         {"node", pageTour},
         {"GLUT_EVENTS_WEB_BUILD=" + webBuild}},
    };
}

std::vector<std::string> playTour(const Player& player, const std::string& tourPath)
{
    // The player writes the tour's shot in its working directory.
    ScratchDirectory dir;
    // The command must not be empty: its first word is the executable and the rest are arguments,
    // with the tour's path last.
    std::vector<std::string> args(player.command.begin() + 1, player.command.end());
    args.push_back(tourPath);
    // Declared after dir, so it is destroyed before the directory it runs in.
    Program process({.args = args,
                     .env = player.env,
                     .executable = player.command.front(),
                     .directory = dir.path()});

    // A desktop's first start may load its fonts and theme; the page starts a browser.
    milliseconds wait = timeout(milliseconds(120000));
    std::vector<std::string> transcript;
    // The wait is given to each call anew, so it limits a silence and not the length of the whole
    // tour.
    while (!process.atEnd(wait)) {
        transcript.push_back(process.nextLine(wait));
    }
    ExitStatus status = process.wait();
    // The lines read so far are dropped when the player fails, so a tour cut short can't enter the
    // tables as one more way the runs went.
    if (!status.exited || status.code != 0) {
        throw std::runtime_error(player.command.front() + " ended with " + status.describe() +
                                 "\n" + process.errors());
    }
    return transcript;
}

} // namespace tour
