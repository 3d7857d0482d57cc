// SPDX-License-Identifier: MIT
// The replay script: one event per line, parsed whole before anything runs, by the replay tool
// and by the page alike.
#pragma once

#include "keys.h"
#include "text.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

// The largest script read, and the largest coordinate and window side a script may name: X
// takes positions up to 32767, but Xvfb and libxcb no window side above 16384.
inline constexpr std::size_t MAX_SCRIPT_BYTES = std::size_t{1} << 20;
inline constexpr int MAX_POSITION = 32767;
inline constexpr int MAX_SIZE = 16384;

struct Command {
    enum Kind { Click, Press, Release, Move, Wheel, Key, Type, Resize, Shot } kind = Click;
    std::string text = {};                    // the line as written, shown above what it causes
    int line = 0;                             // its number in the script, from 1
    unsigned int button = 0;                  // X button number: Click, Press, Release, Wheel
    int x = 0, y = 0;                         // pointer position; width and height for Resize
    std::string file = {};                    // Shot: a plain file name ending .png
    std::vector<const trace::Key*> keys = {}; // Key: the one; Type: one per character
};

// The command's verb as the page names it: "click" (rclick and mclick too), "press", ...
const char* kindName(Command::Kind kind);

// A script that cannot be run; what() reads "FILE:LINE: expected ..., found \"...\"".
class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every command of the script, or a ScriptError for the first line that is not one. Lines end
// in LF or CR LF; a UTF-8 byte order mark at the start is not part of the first line.
std::vector<Command> parse(std::string_view text, const std::string& fileName);

} // namespace trace
