// SPDX-License-Identifier: MIT
// Reading a trace of glut-events-calls: the lines that name the toolkit's calls into the
// program, apart from the lines the program writes itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trace {

// True for a line such as "mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 40, 250)": one of the
// callbacks' names, its arguments in brackets, and nothing after them. The program's own lines
// never end in a bracket ("display() called..." is the program's).
bool isCallLine(const std::string& line);
// The callback a call line names ("mouse"), or "" for a line of the program's own.
std::string callName(const std::string& line);
// The lines with the call lines taken out: what the program itself wrote.
std::vector<std::string> withoutCalls(const std::vector<std::string>& lines);

// A call line taken apart: its callback and its arguments as written ("GLUT_DOWN", "40",
// "','").
struct Call {
    std::string name;
    std::vector<std::string> args;
};
std::optional<Call> readCall(const std::string& line);

} // namespace trace
