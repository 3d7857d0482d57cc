// SPDX-License-Identifier: MIT
// Test cases that several tests share, each stated once: the five clicks of a whole scene and
// the keys, with what the program writes for them. The browser tests' copy of the clicks,
// tests/page/cases.mjs, is checked against this file (cases_test).
#pragma once

#include "config.h"
#include "trace/picture.h"

#include <string>
#include <vector>

namespace cases {

using Lines = std::vector<std::string>;

// Five clicks (window pixels, y down) whose strip folds back on itself, so that a closing
// segment would stand apart from the others.
inline const std::vector<trace::Point> fiveClicks = {
    {40, 260}, {260, 240}, {150, 150}, {260, 50}, {40, 40}};

// Where a click is stored and drawn (y up from the bottom) in a window `height` pixels high,
// and the line the program writes for it.
inline trace::Point drawnAt(trace::Point click, int height = WINDOW_HEIGHT)
{
    return {click.x, height - click.y};
}
inline std::string clickLine(trace::Point click, int height = WINDOW_HEIGHT)
{
    return std::to_string(click.x) + " " + std::to_string(click.y) + " -> " +
           std::to_string(click.x) + " " + std::to_string(drawnAt(click, height).y);
}

inline const std::vector<trace::Point> fiveDrawn = [] {
    std::vector<trace::Point> drawn;
    for (trace::Point p : fiveClicks) {
        drawn.push_back(drawnAt(p));
    }
    return drawn;
}();
inline const Lines fiveClickLines = [] {
    Lines lines;
    for (trace::Point p : fiveClicks) {
        lines.push_back(clickLine(p));
    }
    return lines;
}();

// Where the pointer is while the keys below are pressed.
constexpr trace::Point KEY_POINTER = {123, 45};

struct Key {
    const char* keysym; // its X keysym name
    Lines lines;        // what the program writes for it, with the pointer at KEY_POINTER
    // Played in the whole session on every desktop and under Wine too (desktop_test); the
    // others are played on the bare server only (keyboard_test).
    bool onEveryDesktop;
};

// The arrows (their position line and their name), the toolkit's other special keys, modifiers
// pressed alone and keypad Delete (the position line only), and keys that produce characters:
// of those only Escape, which ends the program and is not here, writes anything.
inline const std::vector<Key> keys = {
    {"Left", {"123 45 ", "left key pressed"}, true},
    {"Up", {"123 45 ", "up key pressed"}, true},
    {"Right", {"123 45 ", "right key pressed"}, true},
    {"Down", {"123 45 ", "down key pressed"}, true},
    {"F1", {"123 45 "}, true},
    {"F5", {"123 45 "}, false},
    {"F11", {"123 45 "}, false},
    {"Home", {"123 45 "}, true},
    {"End", {"123 45 "}, false},
    {"Prior", {"123 45 "}, true},
    {"Next", {"123 45 "}, false},
    {"Insert", {"123 45 "}, true},
    {"Shift_L", {"123 45 "}, true},
    {"Shift_R", {"123 45 "}, false},
    {"Control_L", {"123 45 "}, false},
    {"Alt_L", {"123 45 "}, false},
    {"Super_L", {"123 45 "}, false},
    {"KP_Delete", {"123 45 "}, false},
    {"a", {}, true},
    {"q", {}, false},
    {"7", {}, true},
    {"space", {}, true},
    {"Return", {}, true},
    {"Delete", {}, false},
    {"BackSpace", {}, true},
    {"Tab", {}, true},
};

} // namespace cases
