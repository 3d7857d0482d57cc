// The reference model and the random session generator.
#include "model.h"

#include <algorithm>
#include <map>
#include <set>

namespace model {

// Predicts what the program writes for input events and generates random input to play against it.
// The model carries a window size and a store of dots from one event to the next, so events must
// be applied in the order they are sent: a resize changes how later clicks are flipped. The
// generator keeps its own window size and set of held buttons, so that each event it adds is
// possible after those before it. The descriptions name an event in failure messages.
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

void Model::apply(const Event& e)
{
    static const std::map<std::string, std::string> arrows = {{"Left", "left key pressed"},
                                                              {"Up", "up key pressed"},
                                                              {"Right", "right key pressed"},
                                                              {"Down", "down key pressed"}};
    switch (e.kind) {
    case Event::Press:
        // A left press on a full store matches neither branch, so it writes nothing and leaves the
        // dots as they are.
        if (e.button == 1 && points_.size() < 5) {
            // Events count y from the top and dots from the bottom. At height 300, a press at (10,
            // 20) stores (10, 280) and writes "10 20 -> 10 280".
            points_.push_back({e.x, height_ - e.y});
            lines_.push_back(std::to_string(e.x) + " " + std::to_string(e.y) + " -> " +
                             std::to_string(e.x) + " " + std::to_string(height_ - e.y));
        } else if (e.button == 3) {
            points_.clear();
        }
        break;
    case Event::Special: {
        // The trailing space is part of the expected line, as lines are compared whole.
        lines_.push_back(std::to_string(e.x) + " " + std::to_string(e.y) + " ");
        auto arrow = arrows.find(e.key);
        if (arrow != arrows.end()) {
            lines_.push_back(arrow->second);
        }
        break;
    }
    case Event::Resize:
        // The toolkit reports a size only when it changes.
        if (e.x != width_ || e.y != height_) {
            // Stored dots keep their coordinates; just the presses that follow are flipped with
            // the new height.
            lines_.push_back("reshape() called...");
            width_ = e.x;
            height_ = e.y;
        }
        break;
    case Event::Release:
    case Event::Character:
        break;
    }
}

std::vector<desktop::Point> Model::dots() const
{
    return points_;
}

std::vector<Event> randomSession(std::mt19937& random, int count, int screenWidth, int screenHeight)
{
    static const char* specials[] = {"Left", "Up",      "Right",     "Down",  "F1",
                                     "F7",   "Home",    "End",       "Prior", "Insert",
                                     "Next", "Shift_L", "Control_R", "Alt_L", "KP_Delete"};
    static const char* characters[] = {"a",   "z",         "7",      "space", "Return",
                                       "Tab", "BackSpace", "Delete", "comma"};
    static const std::pair<int, int> sizes[] = {{1, 1},     {2, 3},     {40, 25},
                                                {300, 300}, {640, 480}, {1500, 1100}};
    // Uniform over 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    // The window stays where it opened; the pointer cannot leave the screen.
    int width = WINDOW_WIDTH, height = WINDOW_HEIGHT;
    std::set<unsigned int> held;
    std::vector<Event> session;
    auto point = [&](Event e) {
        // A window larger than the screen is cut to its visible part. The screen must reach beyond
        // WINDOW_X and WINDOW_Y, or the range is empty.
        e.x = pick(std::min(width, screenWidth - WINDOW_X));
        e.y = pick(std::min(height, screenHeight - WINDOW_Y));
        return e;
    };
    for (int i = 0; i < count; i++) {
        int choice = pick(100);
        if (choice < 45) {
            unsigned int button = static_cast<unsigned int>(1 + pick(7));
            // Mostly left and right, the buttons that change the store.
            if (choice < 20) {
                // Of 100 choices, 0 to 13 give left, 14 to 19 right, and 20 to 44 keep the button
                // drawn from 1 to 7.
                button = choice < 14 ? 1 : 3;
            }
            // A button already held can only be released, so drawing it twice gives a press and
            // then its release.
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
            auto size = pick(3) == 0 ? std::pair{1 + pick(1200), 1 + pick(900)}
                                     : sizes[pick(std::size(sizes))];
            // Updated before the next event, so later pointer positions fall inside the new size.
            width = size.first;
            height = size.second;
            session.push_back({Event::Resize, 0, {}, width, height});
        }
    }
    // These releases come on top of `count`, so a session can be up to seven events longer.
    for (unsigned int button : held) {
        session.push_back(point({Event::Release, button, {}, 0, 0}));
    }
    return session;
}

} // namespace model
