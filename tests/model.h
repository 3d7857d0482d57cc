// A reference model of the program, written from its documented behaviour and kept apart from
// the program's code: given a session of input events it predicts every trace line except
// "display() called..." and the dots that the window must show at the end.
#pragma once

#include "config.h"
#include "desktop/picture.h"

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

class Model {
  public:
    void apply(const Event& e);
    const std::vector<std::string>& lines() const { return lines_; }
    // The recorded points in drawing space, in click order.
    std::vector<desktop::Point> dots() const;
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_ = WINDOW_WIDTH, height_ = WINDOW_HEIGHT;
    std::vector<desktop::Point> points_;
    std::vector<std::string> lines_;
};

// A random session of `count` events: presses and releases of X buttons 1 to 7 at points in
// the visible part of the window, special and character keys (never Escape), and resizes from
// 1 x 1 to larger than the screen. Buttons are released only when held, so that the X server
// delivers every event. Ends with every held button released.
std::vector<Event> randomSession(std::mt19937& random, int count, int screenWidth,
                                 int screenHeight);

} // namespace model
