// SPDX-License-Identifier: MIT
// The table of keys. Keysym values are X's (X11/keysymdef.h); codes and key codes are those a
// US keyboard gives in Chromium, as puppeteer's keyboard takes them.
#include "keys.h"

#include <array>

namespace trace {

namespace {

// The table would be spread one field a line.
// clang-format off
constexpr std::array KEYS = {
    // The printable ASCII characters, whose keysyms are their codes.
    Key{"space", 0x20, "Space", 32, false, ' '},
    Key{"exclam", 0x21, "Digit1", 49, true, '!'},
    Key{"quotedbl", 0x22, "Quote", 222, true, '"'},
    Key{"numbersign", 0x23, "Digit3", 51, true, '#'},
    Key{"dollar", 0x24, "Digit4", 52, true, '$'},
    Key{"percent", 0x25, "Digit5", 53, true, '%'},
    Key{"ampersand", 0x26, "Digit7", 55, true, '&'},
    Key{"apostrophe", 0x27, "Quote", 222, false, '\''},
    Key{"parenleft", 0x28, "Digit9", 57, true, '('},
    Key{"parenright", 0x29, "Digit0", 48, true, ')'},
    Key{"asterisk", 0x2a, "Digit8", 56, true, '*'},
    Key{"plus", 0x2b, "Equal", 187, true, '+'},
    Key{"comma", 0x2c, "Comma", 188, false, ','},
    Key{"minus", 0x2d, "Minus", 189, false, '-'},
    Key{"period", 0x2e, "Period", 190, false, '.'},
    Key{"slash", 0x2f, "Slash", 191, false, '/'},
    Key{"0", 0x30, "Digit0", 48, false, '0'}, Key{"1", 0x31, "Digit1", 49, false, '1'},
    Key{"2", 0x32, "Digit2", 50, false, '2'}, Key{"3", 0x33, "Digit3", 51, false, '3'},
    Key{"4", 0x34, "Digit4", 52, false, '4'}, Key{"5", 0x35, "Digit5", 53, false, '5'},
    Key{"6", 0x36, "Digit6", 54, false, '6'}, Key{"7", 0x37, "Digit7", 55, false, '7'},
    Key{"8", 0x38, "Digit8", 56, false, '8'}, Key{"9", 0x39, "Digit9", 57, false, '9'},
    Key{"colon", 0x3a, "Semicolon", 186, true, ':'},
    Key{"semicolon", 0x3b, "Semicolon", 186, false, ';'},
    Key{"less", 0x3c, "Comma", 188, true, '<'},
    Key{"equal", 0x3d, "Equal", 187, false, '='},
    Key{"greater", 0x3e, "Period", 190, true, '>'},
    Key{"question", 0x3f, "Slash", 191, true, '?'},
    Key{"at", 0x40, "Digit2", 50, true, '@'},
    Key{"A", 0x41, "KeyA", 65, true, 'A'}, Key{"B", 0x42, "KeyB", 66, true, 'B'},
    Key{"C", 0x43, "KeyC", 67, true, 'C'}, Key{"D", 0x44, "KeyD", 68, true, 'D'},
    Key{"E", 0x45, "KeyE", 69, true, 'E'}, Key{"F", 0x46, "KeyF", 70, true, 'F'},
    Key{"G", 0x47, "KeyG", 71, true, 'G'}, Key{"H", 0x48, "KeyH", 72, true, 'H'},
    Key{"I", 0x49, "KeyI", 73, true, 'I'}, Key{"J", 0x4a, "KeyJ", 74, true, 'J'},
    Key{"K", 0x4b, "KeyK", 75, true, 'K'}, Key{"L", 0x4c, "KeyL", 76, true, 'L'},
    Key{"M", 0x4d, "KeyM", 77, true, 'M'}, Key{"N", 0x4e, "KeyN", 78, true, 'N'},
    Key{"O", 0x4f, "KeyO", 79, true, 'O'}, Key{"P", 0x50, "KeyP", 80, true, 'P'},
    Key{"Q", 0x51, "KeyQ", 81, true, 'Q'}, Key{"R", 0x52, "KeyR", 82, true, 'R'},
    Key{"S", 0x53, "KeyS", 83, true, 'S'}, Key{"T", 0x54, "KeyT", 84, true, 'T'},
    Key{"U", 0x55, "KeyU", 85, true, 'U'}, Key{"V", 0x56, "KeyV", 86, true, 'V'},
    Key{"W", 0x57, "KeyW", 87, true, 'W'}, Key{"X", 0x58, "KeyX", 88, true, 'X'},
    Key{"Y", 0x59, "KeyY", 89, true, 'Y'}, Key{"Z", 0x5a, "KeyZ", 90, true, 'Z'},
    Key{"bracketleft", 0x5b, "BracketLeft", 219, false, '['},
    Key{"backslash", 0x5c, "Backslash", 220, false, '\\'},
    Key{"bracketright", 0x5d, "BracketRight", 221, false, ']'},
    Key{"asciicircum", 0x5e, "Digit6", 54, true, '^'},
    Key{"underscore", 0x5f, "Minus", 189, true, '_'},
    Key{"grave", 0x60, "Backquote", 192, false, '`'},
    Key{"a", 0x61, "KeyA", 65, false, 'a'}, Key{"b", 0x62, "KeyB", 66, false, 'b'},
    Key{"c", 0x63, "KeyC", 67, false, 'c'}, Key{"d", 0x64, "KeyD", 68, false, 'd'},
    Key{"e", 0x65, "KeyE", 69, false, 'e'}, Key{"f", 0x66, "KeyF", 70, false, 'f'},
    Key{"g", 0x67, "KeyG", 71, false, 'g'}, Key{"h", 0x68, "KeyH", 72, false, 'h'},
    Key{"i", 0x69, "KeyI", 73, false, 'i'}, Key{"j", 0x6a, "KeyJ", 74, false, 'j'},
    Key{"k", 0x6b, "KeyK", 75, false, 'k'}, Key{"l", 0x6c, "KeyL", 76, false, 'l'},
    Key{"m", 0x6d, "KeyM", 77, false, 'm'}, Key{"n", 0x6e, "KeyN", 78, false, 'n'},
    Key{"o", 0x6f, "KeyO", 79, false, 'o'}, Key{"p", 0x70, "KeyP", 80, false, 'p'},
    Key{"q", 0x71, "KeyQ", 81, false, 'q'}, Key{"r", 0x72, "KeyR", 82, false, 'r'},
    Key{"s", 0x73, "KeyS", 83, false, 's'}, Key{"t", 0x74, "KeyT", 84, false, 't'},
    Key{"u", 0x75, "KeyU", 85, false, 'u'}, Key{"v", 0x76, "KeyV", 86, false, 'v'},
    Key{"w", 0x77, "KeyW", 87, false, 'w'}, Key{"x", 0x78, "KeyX", 88, false, 'x'},
    Key{"y", 0x79, "KeyY", 89, false, 'y'}, Key{"z", 0x7a, "KeyZ", 90, false, 'z'},
    Key{"braceleft", 0x7b, "BracketLeft", 219, true, '{'},
    Key{"bar", 0x7c, "Backslash", 220, true, '|'},
    Key{"braceright", 0x7d, "BracketRight", 221, true, '}'},
    Key{"asciitilde", 0x7e, "Backquote", 192, true, '~'},

    // Keys that type no character of their own.
    Key{"BackSpace", 0xff08, "Backspace", 8, false, 0},
    Key{"Tab", 0xff09, "Tab", 9, false, 0},
    Key{"Return", 0xff0d, "Enter", 13, false, 0},
    Key{"Pause", 0xff13, "Pause", 19, false, 0},
    Key{"Scroll_Lock", 0xff14, "ScrollLock", 145, false, 0},
    Key{"Escape", 0xff1b, "Escape", 27, false, 0},
    Key{"Home", 0xff50, "Home", 36, false, 0},
    Key{"Left", 0xff51, "ArrowLeft", 37, false, 0},
    Key{"Up", 0xff52, "ArrowUp", 38, false, 0},
    Key{"Right", 0xff53, "ArrowRight", 39, false, 0},
    Key{"Down", 0xff54, "ArrowDown", 40, false, 0},
    Key{"Prior", 0xff55, "PageUp", 33, false, 0},
    Key{"Page_Up", 0xff55, "PageUp", 33, false, 0},
    Key{"Next", 0xff56, "PageDown", 34, false, 0},
    Key{"Page_Down", 0xff56, "PageDown", 34, false, 0},
    Key{"End", 0xff57, "End", 35, false, 0},
    Key{"Print", 0xff61, "PrintScreen", 44, false, 0},
    Key{"Insert", 0xff63, "Insert", 45, false, 0},
    Key{"Num_Lock", 0xff7f, "NumLock", 144, false, 0},
    Key{"KP_Enter", 0xff8d, "NumpadEnter", 13, false, 0},
    Key{"KP_Multiply", 0xffaa, "NumpadMultiply", 106, false, '*'},
    Key{"KP_Add", 0xffab, "NumpadAdd", 107, false, '+'},
    Key{"KP_Subtract", 0xffad, "NumpadSubtract", 109, false, '-'},
    Key{"KP_Decimal", 0xffae, "NumpadDecimal", 110, false, '.'},
    Key{"KP_Divide", 0xffaf, "NumpadDivide", 111, false, '/'},
    Key{"KP_0", 0xffb0, "Numpad0", 96, false, '0'}, Key{"KP_1", 0xffb1, "Numpad1", 97, false, '1'},
    Key{"KP_2", 0xffb2, "Numpad2", 98, false, '2'}, Key{"KP_3", 0xffb3, "Numpad3", 99, false, '3'},
    Key{"KP_4", 0xffb4, "Numpad4", 100, false, '4'},
    Key{"KP_5", 0xffb5, "Numpad5", 101, false, '5'},
    Key{"KP_6", 0xffb6, "Numpad6", 102, false, '6'},
    Key{"KP_7", 0xffb7, "Numpad7", 103, false, '7'},
    Key{"KP_8", 0xffb8, "Numpad8", 104, false, '8'},
    Key{"KP_9", 0xffb9, "Numpad9", 105, false, '9'},
    Key{"F1", 0xffbe, "F1", 112, false, 0}, Key{"F2", 0xffbf, "F2", 113, false, 0},
    Key{"F3", 0xffc0, "F3", 114, false, 0}, Key{"F4", 0xffc1, "F4", 115, false, 0},
    Key{"F5", 0xffc2, "F5", 116, false, 0}, Key{"F6", 0xffc3, "F6", 117, false, 0},
    Key{"F7", 0xffc4, "F7", 118, false, 0}, Key{"F8", 0xffc5, "F8", 119, false, 0},
    Key{"F9", 0xffc6, "F9", 120, false, 0}, Key{"F10", 0xffc7, "F10", 121, false, 0},
    Key{"F11", 0xffc8, "F11", 122, false, 0}, Key{"F12", 0xffc9, "F12", 123, false, 0},
    Key{"F13", 0xffca, "F13", 124, false, 0}, Key{"F14", 0xffcb, "F14", 125, false, 0},
    Key{"F15", 0xffcc, "F15", 126, false, 0}, Key{"F16", 0xffcd, "F16", 127, false, 0},
    Key{"F17", 0xffce, "F17", 128, false, 0}, Key{"F18", 0xffcf, "F18", 129, false, 0},
    Key{"F19", 0xffd0, "F19", 130, false, 0}, Key{"F20", 0xffd1, "F20", 131, false, 0},
    Key{"F21", 0xffd2, "F21", 132, false, 0}, Key{"F22", 0xffd3, "F22", 133, false, 0},
    Key{"F23", 0xffd4, "F23", 134, false, 0}, Key{"F24", 0xffd5, "F24", 135, false, 0},
    Key{"Shift_L", 0xffe1, "ShiftLeft", 16, false, 0},
    Key{"Shift_R", 0xffe2, "ShiftRight", 16, false, 0},
    Key{"Control_L", 0xffe3, "ControlLeft", 17, false, 0},
    Key{"Control_R", 0xffe4, "ControlRight", 17, false, 0},
    Key{"Caps_Lock", 0xffe5, "CapsLock", 20, false, 0},
    Key{"Meta_L", 0xffe7, "MetaLeft", 91, false, 0},
    Key{"Meta_R", 0xffe8, "MetaRight", 92, false, 0},
    Key{"Alt_L", 0xffe9, "AltLeft", 18, false, 0},
    Key{"Alt_R", 0xffea, "AltRight", 18, false, 0},
    Key{"Super_L", 0xffeb, "MetaLeft", 91, false, 0},
    Key{"Super_R", 0xffec, "MetaRight", 92, false, 0},
    Key{"Delete", 0xffff, "Delete", 46, false, 0},
};
// clang-format on

} // namespace

// Hands out a view of the table itself, not a copy. KEYS has static storage and its string_views
// point at string literals, so the span, and any Key pointer taken from it, stays valid for the
// whole run and has nothing to free. The order seen here is the one keyTyping counts on: indexes 0
// to 94 hold the printable characters from space to asciitilde, and the other keys follow by
// rising keysym.
std::span<const Key> keys()
{
    // The span takes its length from the array's type, so a row added to the table shows up here
    // with no count to update. A row for a key that types no printable character, or for a second
    // key that types one, as KP_Add does '+', has to go after asciitilde, or keyTyping's indexes
    // shift.
    return KEYS;
}

// Finds a key by its exact name, upper and lower case apart: "a" gives the row without Shift and
// "A" the one with it. Punctuation goes by its keysym name, so '!' is found as "exclam", while "!"
// gives nullptr; keyTyping is the way in from the character. Two names may stand for one key:
// "Prior" and "Page_Up" are separate rows with the same keysym 0xff55 and the same code, and
// "Meta_L" and "Super_L" share the code MetaLeft under different keysyms.
const Key* keyNamed(std::string_view name)
{
    // The loop variable must stay a reference, since its address is what gets returned; a copy
    // would be gone once the function ends. The rows are in keysym order, not sorted by name, so a
    // binary search by name would not work on them.
    for (const Key& k : KEYS) {
        // Both sides are string_views, so length and characters are compared, not addresses. "F1"
        // does not match "F12", an empty name matches no row, and the caller's text needs no
        // terminating zero.
        if (k.name == name) {
            // No name occurs twice in the table, so the first match is the sole one. A duplicate
            // added later would never be reached from here, though keys() would still list it.
            return &k;
        }
    }
    // An unknown name is an ordinary result here, not an exception, so a caller has to test the
    // pointer before reading the key.
    return nullptr;
}

// Goes from a character to its key by index instead of by search, which holds as long as the first
// 95 rows stay complete and in code order. The keypad rows are never returned: '*' gives
// "asterisk", which is Digit8 with Shift, and not "KP_Multiply", whose text is also '*'.
const Key* keyTyping(char character)
{
    // The printable characters come first, one each, at their codes from space on.
    auto code = static_cast<unsigned char>(character);
    // 'A' is 0x41, so it gives index 0x41 - 0x20 = 33, the row named "A"; '~' is 0x7e and gives
    // 94, the last printable row. The upper bound leaves out 0x7f, whose index 95 would be
    // BackSpace. Control characters give nullptr even where a key exists for them, as '\n' does
    // despite the Return row, and so do bytes from 0x80 up, which the unsigned cast turns into 128
    // to 255.
    return code >= 0x20 && code < 0x7f ? &KEYS[code - 0x20] : nullptr;
}

} // namespace trace
