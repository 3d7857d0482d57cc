// SPDX-License-Identifier: MIT
// Reading a trace of glut-events-calls.
#include "calls.h"

#include <algorithm>
#include <iterator>

namespace desktop {

// Sorts trace lines by shape alone: a line counts as a call when it begins with a known callback
// name and "(" and ends with ")"; the other two functions build on that test.
std::string callName(const std::string& line)
{
    for (const char* name :
         {"display", "reshape", "mouse", "keyboard", "special", "motion", "passiveMotion"}) {
        std::string open = std::string(name) + "(";
        // "display()" passes, while "display() called..." fails on its last character.
        if (line.size() > open.size() && line.compare(0, open.size(), open) == 0 &&
            line.back() == ')') {
            return name;
        }
    }
    return "";
}

bool isCallLine(const std::string& line)
{
    return !callName(line).empty();
}

std::vector<std::string> withoutCalls(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
                 [](const std::string& l) { return !isCallLine(l); });
    return kept;
}

} // namespace desktop
