// SPDX-License-Identifier: MIT
// A reference model of the program, written from its documented behaviour and kept apart from
// the program's code: given input events it predicts every trace line except
// "display() called...", the rule that decides each event, and the dots the window must show.
// The tests and the benchmark that need the program's rules take them from here, so that a
// rule is stated once for them all.
#pragma once

// The program's own limit on points (MAX_POINTS): what a learner changes, the model follows.
#include "config.h"
#include "trace/picture.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace model {

struct Event {
    enum Kind { Press, Release, Special, Character, Resize } kind;
    unsigned int button = 0; // X button number, for Press and Release
    std::string key;         // keysym name, for Special and Character
    int x = 0, y = 0; // pointer, window pixels from the top-left; width and height for Resize
};

std::string describe(const Event& e);

// What one event makes the program write, and the rule that decides it, in words.
struct Step {
    std::vector<std::string> lines;
    std::string rule;
};

class Model {
  public:
    Step apply(const Event& e);
    // The recorded points in drawing space, in click order.
    const std::vector<trace::Point>& dots() const { return points_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_ = WINDOW_WIDTH, height_ = WINDOW_HEIGHT;
    std::vector<trace::Point> points_;
};

// The lines a run must write, in order, each with what writes it. Compared with the trace as
// it is read, a run stops at the first line that differs and names the rule behind it, rather
// than waiting for a count of lines that will never come.
class ExpectedTrace {
  public:
    // Applies `e` to `model` and expects the lines it writes.
    void play(Model& model, const Event& e);
    // A line that the model does not predict (a call line of the build that shows its calls).
    void expect(const std::string& line, const std::string& why);
    std::vector<std::string> lines() const;
    size_t size() const { return lines_.size(); }

    // Reads lines with `next`, which returns the next line other than a redraw or throws if
    // none comes, and compares each with its expected one. "" if all match, else the first
    // that differs: its number, expected and got, the events that the model says write it or
    // write nothing before it, and the lines before it.
    std::string firstDifference(const std::function<std::string()>& next) const;

  private:
    struct Line {
        std::string text;
        std::string why;
        // Events just before it that write nothing, with their rules (the last few).
        std::vector<std::string> quiet;
    };
    std::vector<Line> lines_;
    std::vector<std::string> quiet_;
};

// A random session of `count` events: presses and releases of X buttons 1 to 7 at points in
// the visible part of the window, special and character keys (never Escape), and resizes from
// 1 x 1 to larger than the screen. Buttons are released only when held, so that the X server
// delivers every event. Ends with every held button released.
std::vector<Event> randomSession(std::mt19937& random, int count, int screenWidth,
                                 int screenHeight);

} // namespace model
