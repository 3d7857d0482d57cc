// SPDX-License-Identifier: MIT
// Traces compared event by event, and within an event line by line (longest common
// subsequence), a redraw and its display() call taken as one.
#include "diff.h"

#include "trace/exercise.h"

#include <algorithm>

namespace replay {

namespace {

using trace::Lines;

struct Event {
    std::string heading; // "# click 40 250"
    Lines lines;
};

// An event's heading: a "# " line but for those the tool writes about an event (a shot's file,
// the program's end), which belong to the event before.
bool heading(const std::string& line)
{
    return line.starts_with("# ") && !line.starts_with("# wrote ") &&
           !line.starts_with("# the program ");
}

std::vector<Event> eventsOf(const Lines& trace)
{
    std::vector<Event> events;
    for (const std::string& line : trace) {
        if (heading(line) || events.empty()) {
            events.push_back({heading(line) ? line : "", {}});
            if (heading(line)) {
                continue;
            }
        }
        events.back().lines.push_back(line);
    }
    return events;
}

// A unit of an event's lines: a redraw (the program's line, with the toolkit's display() call
// before it where the calls are shown), or one other line.
struct Unit {
    Lines lines;
    bool redraw;
    bool operator==(const Unit& other) const { return lines == other.lines; }
};

std::vector<Unit> unitsOf(const Lines& lines)
{
    std::vector<Unit> units;
    for (size_t i = 0; i < lines.size(); i++) {
        bool called =
            lines[i] == "display()" && i + 1 < lines.size() && lines[i + 1] == trace::REDRAW;
        if (called) {
            units.push_back({{lines[i], lines[i + 1]}, true});
            i++;
        } else {
            units.push_back({{lines[i]}, lines[i] == trace::REDRAW});
        }
    }
    return units;
}

enum class Op { Keep, Gone, New };

struct Step {
    Op op;
    size_t at; // in the "before" units for Keep and Gone, in the "after" ones for New
};

// The longest common subsequence's edit script. Past a size where that costs too much, the
// lines are all gone and all new.
template <typename T> std::vector<Step> editScript(const std::vector<T>& a, const std::vector<T>& b)
{
    std::vector<Step> steps;
    const size_t n = a.size(), m = b.size();
    if (n * m > 4'000'000) {
        for (size_t i = 0; i < n; i++) {
            steps.push_back({Op::Gone, i});
        }
        for (size_t j = 0; j < m; j++) {
            steps.push_back({Op::New, j});
        }
        return steps;
    }
    // common[i][j]: the longest common subsequence of a[i..] and b[j..].
    std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                        : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            steps.push_back({Op::Keep, i++});
            j++;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            steps.push_back({Op::Gone, i++});
        } else {
            steps.push_back({Op::New, j++});
        }
    }
    return steps;
}

// The event's lines marked, or none where it only merged its redraws otherwise.
Lines changedLines(const Lines& before, const Lines& after)
{
    const std::vector<Unit> a = unitsOf(before), b = unitsOf(after);
    std::vector<Step> steps = editScript(a, b);
    auto unit = [&](const Step& s) -> const Unit& { return s.op == Op::New ? b[s.at] : a[s.at]; };
    // A hunk of lines gone and new beside a redraw that stays: its redraws only make that run
    // of them longer or shorter.
    std::vector<bool> timing(steps.size(), false);
    for (size_t from = 0; from < steps.size();) {
        if (steps[from].op == Op::Keep) {
            from++;
            continue;
        }
        size_t to = from;
        while (to < steps.size() && steps[to].op != Op::Keep) {
            to++;
        }
        bool besideRedraw = (from > 0 && unit(steps[from - 1]).redraw) ||
                            (to < steps.size() && unit(steps[to]).redraw);
        for (size_t k = from; k < to; k++) {
            timing[k] = besideRedraw && unit(steps[k]).redraw;
        }
        from = to;
    }
    Lines marked;
    bool changed = false;
    for (size_t k = 0; k < steps.size(); k++) {
        if (timing[k]) {
            continue;
        }
        changed = changed || steps[k].op != Op::Keep;
        const char mark = steps[k].op == Op::Keep ? ' ' : steps[k].op == Op::Gone ? '-' : '+';
        for (const std::string& line : unit(steps[k]).lines) {
            marked.push_back(mark + line);
        }
    }
    return changed ? marked : Lines{};
}

std::string named(const Event& e)
{
    return e.heading.empty() ? "the start" : "`" + e.heading.substr(2) + "`";
}

} // namespace

TraceDiff diffTraces(const Lines& before, const Lines& after)
{
    const std::vector<Event> a = eventsOf(before), b = eventsOf(after);
    std::vector<std::string> ha, hb;
    for (const Event& e : a) {
        ha.push_back(e.heading);
    }
    for (const Event& e : b) {
        hb.push_back(e.heading);
    }
    TraceDiff d;
    std::vector<std::string> changed;
    auto whole = [&](const Event& e, char mark) {
        if (!e.heading.empty()) {
            d.lines.push_back(mark + e.heading);
        }
        for (const std::string& line : e.lines) {
            d.lines.push_back(mark + line);
        }
        changed.push_back(named(e));
    };
    // Events are matched by their headings, in order: the same script gives the same ones,
    // but for those after the program ended.
    size_t j = 0;
    const std::vector<Step> steps = editScript(ha, hb);
    for (const Step& s : steps) {
        if (s.op == Op::Gone) {
            whole(a[s.at], '-');
            continue;
        }
        if (s.op == Op::New) {
            whole(b[s.at], '+');
            j = s.at + 1;
            continue;
        }
        const Event& then = a[s.at];
        const Event& now = b[j++];
        Lines marked = changedLines(then.lines, now.lines);
        if (!marked.empty()) {
            if (!now.heading.empty()) {
                d.lines.push_back(now.heading);
            }
            d.lines.insert(d.lines.end(), marked.begin(), marked.end());
            changed.push_back(named(now));
        }
    }
    d.same = changed.empty();
    if (d.same) {
        d.summary = "the trace is the same";
    } else {
        d.summary = std::to_string(changed.size()) + " of " + std::to_string(steps.size()) +
                    (steps.size() == 1 ? " event" : " events") + " changed; the first is " +
                    changed.front();
    }
    return d;
}

} // namespace replay
