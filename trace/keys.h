// SPDX-License-Identifier: MIT
// The keys a replay script can name: each one's X keysym, and what a browser's keyboard event
// for it carries, so that the desktop and the page press the same key for the same name.
#pragma once

#include <span>
#include <string_view>

namespace trace {

struct Key {
    std::string_view name; // the X keysym name a script writes: "Up", "F1", "a", "exclam"
    unsigned long keysym;  // its X keysym value
    std::string_view code; // the DOM KeyboardEvent.code of the key: "ArrowUp", "KeyA", "Digit1"
    int keyCode;           // the legacy DOM keyCode, which emscripten's GLUT reads
    bool shift;            // a US keyboard needs Shift held for it
    char text;             // the printable character it types, or 0
};

// Every key a script can name, the printable ASCII characters first, in code order.
std::span<const Key> keys();
// The key with this name, or nullptr.
const Key* keyNamed(std::string_view name);
// The key that types this printable ASCII character on a US keyboard, or nullptr.
const Key* keyTyping(char character);

} // namespace trace
