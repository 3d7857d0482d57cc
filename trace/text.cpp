// SPDX-License-Identifier: MIT
// Lines of text in, and shown.
#include "text.h"

namespace trace {

// Takes lines off the front of the view until it is empty, so a final newline adds no empty line:
// "a\r\n\nb\n" gives "a", "" and "b".
Lines linesOf(std::string_view text)
{
    const std::string_view bom = "\xef\xbb\xbf";
    // substr shortens to what is there, so a text under three bytes simply does not match.
    if (text.substr(0, bom.size()) == bom) {
        text.remove_prefix(bom.size());
    }
    Lines lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
    }
    return lines;
}

std::string shown(std::string_view line)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char c : line) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            // High half of the byte first, so 0x7f becomes \x7f. Bytes from 0x80 up pass
            // unchanged, which keeps UTF-8 readable.
            out += {'\\', 'x', hex[byte >> 4], hex[byte & 0xf]};
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace trace
