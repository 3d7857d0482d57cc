// SPDX-License-Identifier: MIT
// Writes the program's settings (src/config.h) for the page: its HTML shell with every
// @NAME@ filled in, and settings.json beside the page, which the page's tests read.
//   settings SHELL_TEMPLATE SHELL JSON
// Compiled from the header and run under node in the web build, rather than a copy that a test
// compares with the header: the values are then the compiler's own, whatever expressions a
// learner writes there, no text of the header is parsed, and the page follows a change by
// itself.
#include "config.h"

#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string html(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string json(const std::string& text)
{
    std::ostringstream out;
    out << '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out << "\\u00"
                << "0123456789abcdef"[(c >> 4) & 0xf] << "0123456789abcdef"[c & 0xf];
        } else {
            out << c;
        }
    }
    out << '"';
    return out.str();
}

std::string json(const float (&colour)[3])
{
    std::ostringstream out;
    out << "[" << colour[0] << ", " << colour[1] << ", " << colour[2] << "]";
    return out.str();
}

bool write(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "settings: cannot write " << path << "\n";
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: settings SHELL_TEMPLATE SHELL JSON\n";
        return 2;
    }
    const std::map<std::string, std::string> shell = {
        {"WINDOW_WIDTH", std::to_string(WINDOW_WIDTH)},
        {"WINDOW_HEIGHT", std::to_string(WINDOW_HEIGHT)},
        {"WINDOW_TITLE", html(WINDOW_TITLE)},
        {"MAX_POINTS", std::to_string(MAX_POINTS)},
    };
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "settings: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string page;
    const std::string templateText = text.str();
    const std::regex name("@([A-Z_]+)@");
    auto last = templateText.cbegin();
    for (std::sregex_iterator i(templateText.begin(), templateText.end(), name), end; i != end;
         ++i) {
        auto value = shell.find((*i)[1].str());
        if (value == shell.end()) {
            std::cerr << "settings: " << argv[1] << " names " << i->str()
                      << ", which is no setting the page has\n";
            return 1;
        }
        page.append(last, (*i)[0].first);
        page += value->second;
        last = (*i)[0].second;
    }
    page.append(last, templateText.cend());

    std::ostringstream settings;
    settings << "{\n"
             << "  \"windowWidth\": " << WINDOW_WIDTH << ",\n"
             << "  \"windowHeight\": " << WINDOW_HEIGHT << ",\n"
             << "  \"windowX\": " << WINDOW_X << ",\n"
             << "  \"windowY\": " << WINDOW_Y << ",\n"
             << "  \"windowTitle\": " << json(WINDOW_TITLE) << ",\n"
             << "  \"maxPoints\": " << MAX_POINTS << ",\n"
             << "  \"lineColour\": " << json(LINE_COLOUR) << ",\n"
             << "  \"dotColour\": " << json(DOT_COLOUR) << ",\n"
             << "  \"dotSize\": " << DOT_SIZE << "\n"
             << "}\n";
    return write(argv[2], page) && write(argv[3], settings.str()) ? 0 : 1;
}
