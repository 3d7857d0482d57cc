// SPDX-License-Identifier: MIT
// Writes the program's settings (src/config.h) for the page: its HTML shell with every
// @NAME@ filled in, and settings.json beside the page, which the page's tests and the edit
// loop read.
//   settings SHELL_TEMPLATE SHELL JSON
// Compiled from the header and run under node in the web build, rather than a copy that a test
// compares with the header: the values are then the compiler's own, whatever expressions a
// learner writes there, no text of the header is parsed, and the page follows a change by
// itself. Plain C I/O keeps its compilation short: the edit loop rebuilds it on every change
// of the settings.
#include "settings.h"
#include "config.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

std::string html(const char* text)
{
    std::string out;
    for (; *text != '\0'; text++) {
        switch (*text) {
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
            out += *text;
        }
    }
    return out;
}

bool read(const char* path, std::string& text)
{
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        return false;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        text.append(buffer, n);
    }
    bool ok = !std::ferror(in);
    return std::fclose(in) == 0 && ok;
}

bool write(const char* path, const std::string& text)
{
    std::FILE* out = std::fopen(path, "wb");
    bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = out != nullptr && std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "settings: cannot write %s\n", path);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: settings SHELL_TEMPLATE SHELL JSON\n", stderr);
        return 2;
    }
    const struct {
        const char* name;
        std::string value;
    } shell[] = {
        {"WINDOW_WIDTH", std::to_string(WINDOW_WIDTH)},
        {"WINDOW_HEIGHT", std::to_string(WINDOW_HEIGHT)},
        {"WINDOW_TITLE", html(WINDOW_TITLE)},
        {"MAX_POINTS", std::to_string(MAX_POINTS)},
    };
    std::string text;
    if (!read(argv[1], text)) {
        std::fprintf(stderr, "settings: cannot read %s\n", argv[1]);
        return 1;
    }
    // Each @NAME@ (capitals and underscores) is a setting's value; any other @ stays as it is.
    std::string page;
    for (size_t at = 0; at < text.size(); at++) {
        size_t end = at + 1;
        while (text[at] == '@' && end < text.size() &&
               (std::isupper(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
            end++;
        }
        if (end == at + 1 || end == text.size() || text[end] != '@') {
            page += text[at];
            continue;
        }
        const std::string name = text.substr(at + 1, end - at - 1);
        const std::string* value = nullptr;
        for (const auto& setting : shell) {
            value = name == setting.name ? &setting.value : value;
        }
        if (value == nullptr) {
            std::fprintf(stderr, "settings: %s names @%s@, which is no setting the page has\n",
                         argv[1], name.c_str());
            return 1;
        }
        page += *value;
        at = end;
    }

    const std::string settings = page_settings::settingsJson();
    return write(argv[2], page) && write(argv[3], settings) ? 0 : 1;
}
