// SPDX-License-Identifier: MIT
// Reading a trace of glut-events-calls (calls/calls.cpp writes the lines).
#include "call_lines.h"

#include <algorithm>
#include <iterator>

namespace trace {

// Tells the toolkit's call lines from the program's own and takes them apart. The other functions
// rest on callName: a line is a call line when it yields a name, withoutCalls drops those lines,
// and readCall uses the name's length to find where the arguments begin.
std::string callName(const std::string& line)
{
    for (const char* name :
         {"display", "reshape", "mouse", "keyboard", "special", "motion", "passiveMotion"}) {
        std::string open = std::string(name) + "(";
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

std::optional<Call> readCall(const std::string& line)
{
    Call call{callName(line), {}};
    if (call.name.empty()) {
        return std::nullopt;
    }
    // The arguments are apart at ", ", but for one inside a character literal: ',' or '\''.
    const std::string inside =
        line.substr(call.name.size() + 1, line.size() - call.name.size() - 2);
    std::string arg;
    bool quoted = false;
    for (size_t i = 0; i < inside.size(); i++) {
        char c = inside[i];
        // Only a comma with a space after it, outside quotes, ends an argument; the i++ below
        // steps over that space.
        if (!quoted && c == ',' && inside.compare(i, 2, ", ") == 0) {
            call.args.push_back(arg);
            arg.clear();
            i++;
            continue;
        }
        arg += c;
        // A backslash takes the next character along, so the middle quote of '\'' does not close
        // the literal.
        if (quoted && c == '\\' && i + 1 < inside.size()) {
            arg += inside[++i];
        } else if (c == '\'') {
            quoted = !quoted;
        }
    }
    // "display()" has no arguments, not one empty one.
    if (!inside.empty()) {
        call.args.push_back(arg);
    }
    return call;
}

} // namespace trace
