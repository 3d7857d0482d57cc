// SPDX-License-Identifier: MIT
// Reading a trace of glut-events-calls: the lines that name the toolkit's calls into the
// program, apart from the lines the program writes itself.
#pragma once

#include <string>
#include <vector>

namespace desktop {

// True for a line such as "mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 40, 250)": one of the five
// callbacks' names, its arguments in brackets, and nothing after them. The program's own lines
// never end in a bracket ("display() called..." is the program's).
bool isCallLine(const std::string& line);
// The callback a call line names ("mouse"), or "" for a line of the program's own.
std::string callName(const std::string& line);
// The lines with the call lines taken out: what the program itself wrote.
std::vector<std::string> withoutCalls(const std::vector<std::string>& lines);

} // namespace desktop
