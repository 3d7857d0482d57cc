// SPDX-License-Identifier: MIT
// The program's settings (src/config.h) as the page reads them, in JSON: written beside the
// page by settings.cpp, and given by each program that the page compiles (compiler/settings.cpp).
#pragma once

#include "config.h"

#include <cstdio>
#include <string>

namespace page_settings {

inline std::string json(const char* text)
{
    std::string out = "\"";
    for (; *text != '\0'; text++) {
        char escaped[8];
        if (*text == '"' || *text == '\\') {
            out += '\\';
            out += *text;
        } else if (static_cast<unsigned char>(*text) < 0x20) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(*text));
            out += escaped;
        } else {
            out += *text;
        }
    }
    return out + "\"";
}

// %g keeps six significant digits and drops trailing zeros: 5.0f gives 5, and 0.1f, widened to
// double, still gives 0.1.
inline std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The reference keeps the array's length in its type, so only three-component colours match; {0,
// 1, 0} gives [0, 1, 0].
inline std::string json(const float (&colour)[3])
{
    return "[" + number(colour[0]) + ", " + number(colour[1]) + ", " + number(colour[2]) + "]";
}

inline std::string settingsJson()
{
    std::string settings = "{\n";
    settings += "  \"windowWidth\": " + std::to_string(WINDOW_WIDTH) + ",\n";
    settings += "  \"windowHeight\": " + std::to_string(WINDOW_HEIGHT) + ",\n";
    settings += "  \"windowX\": " + std::to_string(WINDOW_X) + ",\n";
    settings += "  \"windowY\": " + std::to_string(WINDOW_Y) + ",\n";
    settings += "  \"windowTitle\": " + json(WINDOW_TITLE) + ",\n";
    settings += "  \"maxPoints\": " + std::to_string(MAX_POINTS) + ",\n";
    settings += "  \"lineColour\": " + json(LINE_COLOUR) + ",\n";
    settings += "  \"dotColour\": " + json(DOT_COLOUR) + ",\n";
    // No comma follows the last entry: JSON allows none before the closing brace.
    settings += "  \"dotSize\": " + number(DOT_SIZE) + "\n}\n";
    return settings;
}

} // namespace page_settings
