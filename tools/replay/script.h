// SPDX-License-Identifier: MIT
// The replay script: one event per line, parsed whole before anything runs.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace replay {

struct Command {
    enum Kind { Click, Press, Release, Move, Wheel, Key, Type, Resize, Shot } kind = Click;
    std::string text = {};     // the line as written, shown above what it causes
    unsigned int button = 0;   // X button number: Click, Press, Release, Wheel
    int x = 0, y = 0;          // pointer position; width and height for Resize
    std::string argument = {}; // keysym name, text to type, or file name
};

// A script that cannot be run; what() reads "FILE:LINE: what was expected".
class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every command of the script, or a ScriptError for the first line that is not one.
std::vector<Command> parse(const std::string& text, const std::string& fileName);

} // namespace replay
