// SPDX-License-Identifier: MIT
// The reference model, the expected trace it gives, and the random session generator.
#include "model.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace model {

// Predicts what the program under test writes for a series of input events, and makes up such
// series at random. Model::apply changes the model's points and window size and returns the
// expected lines with the rule behind them; ExpectedTrace::play collects these, and
// firstDifference compares them with the real output. An event's place in the series matters,
// because each result depends on the points and size left by those before, so one Model has to see
// every event in order. describe words the events for the report.
std::string describe(const Event& e)
{
    auto at = " at (" + std::to_string(e.x) + ", " + std::to_string(e.y) + ")";
    switch (e.kind) {
    case Event::Press:
        return "press button " + std::to_string(e.button) + at;
    case Event::Release:
        return "release button " + std::to_string(e.button) + at;
    case Event::Special:
        return "special key " + e.key + at;
    case Event::Character:
        return "character key " + e.key + at;
    case Event::Resize:
        return "resize to " + std::to_string(e.x) + " x " + std::to_string(e.y);
    }
    return "?";
}

Step Model::apply(const Event& e)
{
    static const std::map<std::string, std::string> arrows = {{"Left", "left key pressed"},
                                                              {"Up", "up key pressed"},
                                                              {"Right", "right key pressed"},
                                                              {"Down", "down key pressed"}};
    const std::string limit = "MAX_POINTS (" + std::to_string(MAX_POINTS) + ")";
    // Taken before the switch changes anything, so the rule tells how many points were held when
    // the event came.
    const std::string held = std::to_string(points_.size()) + " held";
    switch (e.kind) {
    case Event::Press:
        if (e.button == 1 && points_.size() < static_cast<size_t>(MAX_POINTS)) {
            // y is turned with the height at this moment: in a window 300 high, a press at 40 250
            // is stored as 40 50 and written "40 250 -> 40 50". A later resize leaves stored
            // points as they are.
            points_.push_back({e.x, height_ - e.y});
            return {{std::to_string(e.x) + " " + std::to_string(e.y) + " -> " +
                     std::to_string(e.x) + " " + std::to_string(height_ - e.y)},
                    "a left press with fewer than " + limit + " points held (" + held +
                        ") records the point and writes it as pressed and as stored, y up " +
                        "from the bottom of a window " + std::to_string(height_) + " high"};
        }
        // Reached only with a full store, as the case above has returned otherwise.
        if (e.button == 1) {
            return {{},
                    "a left press with " + limit + " points held records nothing and " +
                        "writes nothing"};
        }
        if (e.button == 3) {
            points_.clear();
            return {{}, "a right press forgets every point (" + held + ") and writes nothing"};
        }
        return {{}, "a press of a button other than left and right only redraws"};
    case Event::Special: {
        // The blank at the end is part of the expected line. An arrow key gives two lines, such as
        // "40 250 " and then "left key pressed"; other special keys give just the first.
        Step step{{std::to_string(e.x) + " " + std::to_string(e.y) + " "},
                  "a special key writes the pointer's position and a blank"};
        auto arrow = arrows.find(e.key);
        if (arrow != arrows.end()) {
            step.lines.push_back(arrow->second);
            step.rule += ", then an arrow key its name";
        }
        return step;
    }
    case Event::Resize:
        // The toolkit reports a size only when it changes.
        if (e.x != width_ || e.y != height_) {
            // Kept for the presses that follow, which turn their y by the new height.
            width_ = e.x;
            height_ = e.y;
            return {{"reshape() called..."}, "a change of size is reported to reshape"};
        }
        return {{}, "a resize to the size the window has is not reported"};
    case Event::Release:
        return {{}, "a release only redraws"};
    case Event::Character:
        return {{}, "a character key other than Escape writes nothing"};
    }
    return {};
}

void ExpectedTrace::play(Model& model, const Event& e)
{
    Step step = model.apply(e);
    std::string why = describe(e) + ": " + step.rule;
    // An event without output has no line to hang on, so its account waits in quiet_ for the next
    // expected line.
    if (step.lines.empty()) {
        // The last few are enough to show what the model thought happened.
        if (quiet_.size() == 3) {
            quiet_.erase(quiet_.begin());
        }
        quiet_.push_back(why);
    }
    // The first line of a step takes the waiting quiet events with it; a second line from the same
    // event has none.
    for (std::string& line : step.lines) {
        expect(line, why);
    }
}

void ExpectedTrace::expect(const std::string& line, const std::string& why)
{
    lines_.push_back({line, why, std::move(quiet_)});
    // A vector that was moved from has no promised content, so it is emptied before it is used
    // again.
    quiet_.clear();
}

std::vector<std::string> ExpectedTrace::lines() const
{
    std::vector<std::string> texts;
    for (const Line& line : lines_) {
        texts.push_back(line.text);
    }
    return texts;
}

// Calls next once for each expected line and stops at the first that differs, returning "" if none
// does. Lines that the program writes beyond the last expected one are not read here.
std::string ExpectedTrace::firstDifference(const std::function<std::string()>& next) const
{
    for (size_t i = 0; i < lines_.size(); i++) {
        std::string got;
        std::string failure;
        try {
            got = next();
            if (got == lines_[i].text) {
                continue;
            }
        } catch (const std::exception& e) {
            // Its first line and the program's standard error; not the whole trace so far.
            std::string what = e.what();
            failure = what.substr(0, what.find('\n'));
            auto errors = what.find("standard error:\n");
            // 16 is the length of the heading with its newline, so the heading is added only when
            // some error text follows it.
            if (errors != std::string::npos && errors + 16 < what.size()) {
                failure += "; " + what.substr(errors);
            }
        }
        std::ostringstream out;
        out << "traced line " << i + 1 << " of " << lines_.size() << ": expected \""
            << lines_[i].text << "\", ";
        if (failure.empty()) {
            out << "got \"" << got << "\"\n";
        } else {
            out << "got nothing (" << failure << ")\n";
        }
        // The model's account of the events up to it: the cause is often an event before.
        out << "the model's account up to it:\n";
        for (size_t k = i >= 2 ? i - 2 : 0; k <= i; k++) {
            for (const std::string& quiet : lines_[k].quiet) {
                out << "    nothing from " << quiet << "\n";
            }
            out << (k == i ? "  > " : "    ") << "line " << k + 1 << " \"" << lines_[k].text
                << "\" from " << lines_[k].why << "\n";
        }
        return out.str();
    }
    return "";
}

// All choices are drawn from random, so a generator in the same state gives the same session again
// with the same standard library.
std::vector<Event> randomSession(std::mt19937& random, int count, int screenWidth, int screenHeight)
{
    // The four arrow names are spelled as Model::apply looks them up; the others test keys that
    // write only the position.
    static const char* specials[] = {"Left", "Up",      "Right",     "Down",  "F1",
                                     "F7",   "Home",    "End",       "Prior", "Insert",
                                     "Next", "Shift_L", "Control_R", "Alt_L", "KP_Delete"};
    // Escape is left out, as the model's rule for character keys does not cover it.
    static const char* characters[] = {"a",   "z",         "7",      "space", "Return",
                                       "Tab", "BackSpace", "Delete", "comma"};
    static const std::pair<int, int> sizes[] = {{1, 1},     {2, 3},     {40, 25},
                                                {300, 300}, {640, 480}, {1500, 1100}};
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    // The window stays where it opened; the pointer cannot leave the screen.
    int width = WINDOW_WIDTH, height = WINDOW_HEIGHT;
    std::set<unsigned int> held;
    std::vector<Event> session;
    // Reads the current width and height, so a point drawn after a resize lies in the new window.
    // A size such as 1500 x 1100 may reach past the screen, hence the smaller of the two limits.
    auto point = [&](Event e) {
        e.x = pick(std::min(width, screenWidth - WINDOW_X));
        e.y = pick(std::min(height, screenHeight - WINDOW_Y));
        return e;
    };
    for (int i = 0; i < count; i++) {
        int choice = pick(100);
        // Of 100 choices, 45 are buttons, 30 special keys, 17 character keys and 8 resizes.
        if (choice < 45) {
            unsigned int button = static_cast<unsigned int>(1 + pick(7));
            // Mostly left and right, the buttons that change the store.
            if (choice < 20) {
                // 0 to 13 give left and 14 to 19 right; from 20 to 44 the button stays as drawn
                // from all seven.
                button = choice < 14 ? 1 : 3;
            }
            // A button already held is released and any other pressed, so no button goes down
            // twice without coming up between.
            bool down = !held.count(button);
            session.push_back(point({down ? Event::Press : Event::Release, button, {}, 0, 0}));
            down ? (void)held.insert(button) : (void)held.erase(button);
        } else if (choice < 75) {
            session.push_back(
                point({Event::Special, 0, specials[pick(std::size(specials))], 0, 0}));
        } else if (choice < 92) {
            session.push_back(
                point({Event::Character, 0, characters[pick(std::size(characters))], 0, 0}));
        } else {
            // One resize in three has a free size up to 1200 x 900. The listed sizes can come
            // twice running, which tests that an unchanged size isn't reported.
            auto size = pick(3) == 0 ? std::pair{1 + pick(1200), 1 + pick(900)}
                                     : sizes[pick(std::size(sizes))];
            width = size.first;
            height = size.second;
            session.push_back({Event::Resize, 0, {}, width, height});
        }
    }
    // No button is left down at the end, so the session can be up to seven events longer than
    // count.
    for (unsigned int button : held) {
        session.push_back(point({Event::Release, button, {}, 0, 0}));
    }
    return session;
}

} // namespace model
