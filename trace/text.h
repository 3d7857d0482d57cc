// SPDX-License-Identifier: MIT
// Text files as lines, as a text editor reads them, and lines as error messages show them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trace {

using Lines = std::vector<std::string>;

// The lines of a text, each without its LF or CR LF; a UTF-8 byte order mark at the start is
// no part of the first. A CR alone is a character of its line.
Lines linesOf(std::string_view text);

// The line as an error message shows it: control characters escaped (\t, \r, \x1b).
std::string shown(std::string_view line);

} // namespace trace
