// SPDX-License-Identifier: MIT
// libFuzzer target for the replay script parser: whatever the text, parsing it either gives
// commands that keep the parser's promises or refuses it with a ScriptError that names one of
// its lines; and it gives the same answer every time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "trace/script.h"
#include "trace/text.h"

namespace script = trace;

namespace {

// Aborting is how a broken promise reaches libFuzzer, which treats the signal as a crash and saves
// the input that caused it. Because this never returns, code after a failed expect does not run.
[[noreturn]] void broken(const std::string& promise, const std::string& detail)
{
    std::fprintf(stderr, "the parsed script breaks a promise: %s\n  %s\n", promise.c_str(),
                 detail.c_str());
    std::abort();
}

// Later lines lean on this stopping the run: an index or a size checked here can be used straight
// afterwards without another guard.
void expect(bool kept, const std::string& promise, const std::string& detail = "")
{
    if (!kept) {
        broken(promise, detail);
    }
}

// The outcome of one parse. When error is set, commands is empty; an empty script that parses has
// no error, so test error and not the command count.
struct Parsed {
    std::vector<script::Command> commands;
    std::optional<std::string> error;
};

// Only a ScriptError counts as a refusal. Another exception passes through and ends the run as a
// crash. The file name given here is the prefix that the error check below looks for.
Parsed parse(const std::string& text)
{
    try {
        return {script::parse(text, "fuzz.txt"), std::nullopt};
    } catch (const script::ScriptError& e) {
        return {{}, e.what()};
    }
}

// Keys are compared as pointers, so two commands match only if they point to the same key entries,
// not merely to equal ones.
bool same(const script::Command& a, const script::Command& b)
{
    return a.kind == b.kind && a.text == b.text && a.button == b.button && a.x == b.x &&
           a.y == b.y && a.file == b.file && a.keys == b.keys;
}

bool inRange(int value, int least, int most)
{
    return value >= least && value <= most;
}

bool oneWord(const std::string& s)
{
    return !s.empty() && s.find_first_of(" \t\n\v\f\r") == std::string::npos;
}

// The first switch checks what is particular to each kind, the second the coordinates that several
// kinds share.
void checkCommand(const script::Command& c)
{
    using Command = script::Command;
    const std::string what = "\"" + c.text + "\"";
    switch (c.kind) {
    case Command::Click:
        expect(c.button >= 1 && c.button <= 3, "a click is of button 1, 2 or 3", what);
        break;
    case Command::Press:
    case Command::Release:
        expect(c.button >= 1 && c.button <= 9, "a press or release is of button 1 to 9", what);
        break;
    case Command::Wheel:
        expect(c.button == 4 || c.button == 5, "the wheel is button 4 or 5", what);
        break;
    case Command::Key:
        // The null test must come before the name is read, and comparing with the lookup's result
        // proves that the pointer is the table's own entry and not a copy.
        expect(c.keys.size() == 1 && c.keys[0] && c.keys[0] == trace::keyNamed(c.keys[0]->name) &&
                   c.text.find(c.keys[0]->name) != std::string::npos,
               "a key is one of the table's, named in its line", what);
        break;
    case Command::Type:
        expect(!c.keys.empty(), "typed text is one key or more", what);
        for (const trace::Key* k : c.keys) {
            expect(k && k->text != 0 && k == trace::keyTyping(k->text),
                   "each typed character is a key of the table that types it", what);
        }
        break;
    case Command::Shot:
        // The length test also keeps size() - 4 from wrapping round. A bare ".png" has 4
        // characters and fails, while "a.png" has 5 and passes. NUL is looked for separately
        // because oneWord rejects only blanks.
        expect(oneWord(c.file) && c.file.size() > 4 && c.file.find('/') == std::string::npos &&
                   c.file.find('\0') == std::string::npos &&
                   c.file.compare(c.file.size() - 4, 4, ".png") == 0 &&
                   c.text.find(c.file) != std::string::npos,
               "a shot's file is a plain name ending in .png, written in its line", what);
        break;
    // Nothing to check until the second switch, but without these cases both kinds would fall to
    // the default and abort.
    case Command::Move:
    case Command::Resize:
        break;
    default:
        broken("a command is of a known kind", what);
    }
    switch (c.kind) {
    case Command::Click:
    case Command::Press:
    case Command::Release:
    case Command::Move:
        expect(inRange(c.x, 0, trace::MAX_POSITION) && inRange(c.y, 0, trace::MAX_POSITION),
               "a position is within what X takes", what);
        break;
    case Command::Resize:
        expect(inRange(c.x, 1, trace::MAX_SIZE) && inRange(c.y, 1, trace::MAX_SIZE),
               "a size is within what the X server takes", what);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Parsed first = parse(text);
    const Parsed again = parse(text);
    expect(first.error == again.error && first.commands.size() == again.commands.size(),
           "parsing the same text twice gives the same answer");
    for (size_t i = 0; i < first.commands.size(); i++) {
        expect(same(first.commands[i], again.commands[i]),
               "parsing the same text twice gives the same commands", first.commands[i].text);
    }

    const trace::Lines lines = trace::linesOf(text);
    if (first.error) {
        // "fuzz.txt:N: expected WHAT, found "LINE N"".
        const std::string& e = *first.error;
        const std::string prefix = "fuzz.txt:";
        expect(e.rfind(prefix, 0) == 0, "an error begins with the file's name", e);
        // strtoul stops at the colon after the number, so "fuzz.txt:3: expected" gives 3. With no
        // digits it gives 0, which the range check refuses before lines[n - 1] is read.
        size_t n = std::strtoul(e.c_str() + prefix.size(), nullptr, 10);
        expect(n >= 1 && n <= lines.size(), "an error names a line of the script", e);
        // The line as errors show it, its control characters escaped.
        const std::string found = "found \"" + trace::shown(lines[n - 1]) + "\"";
        expect(e.size() >= found.size() &&
                   e.compare(e.size() - found.size(), found.size(), found) == 0,
               "an error quotes the line it names", e);
        return 0;
    }

    // Each command is a line of the script, blanks before it aside, in the order written;
    // and that line parsed alone is that command again.
    size_t next = 0;
    // next is never set back, so each line can account for one command at most: two commands with
    // the same text need two such lines.
    for (const script::Command& c : first.commands) {
        bool found = false;
        while (!found && next < lines.size()) {
            const std::string& line = lines[next++];
            size_t start = line.find_first_not_of(" \t");
            // A blank line has no start, and compare would throw if given npos as a position.
            found =
                start != std::string::npos && line.compare(start, std::string::npos, c.text) == 0;
        }
        expect(found, "each command is a line of the script, in order", "\"" + c.text + "\"");
        expect(!c.text.empty() && c.text[0] != ' ' && c.text[0] != '\t',
               "a command's text is its line without the blanks before it", "\"" + c.text + "\"");
        checkCommand(c);
        // This holds only while a command's meaning does not depend on the lines before it.
        const Parsed alone = parse(c.text);
        expect(!alone.error && alone.commands.size() == 1 && same(alone.commands[0], c),
               "a command's line parsed alone gives that command", "\"" + c.text + "\"");
    }
    return 0;
}
