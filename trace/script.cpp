// SPDX-License-Identifier: MIT
// Parsing of replay scripts. Every line is checked before the program starts, so that a typo
// late in a script does not leave half a session behind.
#include "script.h"

#include <charconv>
#include <map>

namespace trace {

namespace {

// Digits are listed as words, so a button is looked up and not parsed: "0", "10" and "01" are not
// found, while "2" and "middle" both give 2. std::less<> lets find() take a string_view without
// building a string first.
const std::map<std::string, unsigned int, std::less<>> buttons = {
    {"left", 1}, {"middle", 2}, {"right", 3}, {"1", 1}, {"2", 2}, {"3", 3},
    {"4", 4},    {"5", 5},      {"6", 6},     {"7", 7}, {"8", 8}, {"9", 9}};

// True if the whole word is a decimal number from least to most. from_chars stops at the first
// character it cannot use, so "12px" ends before the word does and fails, and "+5" fails at once.
// A number out of range has already been stored in value, so use value only after true.
bool number(std::string_view word, int& value, int least, int most)
{
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && value >= least &&
           value <= most;
}

bool control(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
    // cast keeps the letters of a UTF-8 name from being taken for control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// A name the tool can write in its current directory and no other: no directory, no option.
bool plainPngName(std::string_view name)
{
    const std::string_view png = ".png";
    // The length comes first: it keeps the start given to substr from wrapping below zero and
    // makes front() valid. Equality fails too, so ".png" alone is refused and "a.png" is the
    // shortest form that passes.
    if (name.size() <= png.size() || name.substr(name.size() - png.size()) != png ||
        name.front() == '-') {
        return false;
    }
    for (char c : name) {
        if (c == '/' || control(c)) {
            return false;
        }
    }
    return true;
}

// The words of a line, apart at spaces and tabs; any other control character is a word's.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    // The views point into the caller's line, which must outlive them.
    std::vector<std::string_view> words;
    for (size_t at = 0; at < line.size();) {
        size_t start = line.find_first_not_of(" \t", at);
        // Only separators are left, so blanks at the end of a line add no empty word.
        if (start == std::string_view::npos) {
            break;
        }
        size_t end = line.find_first_of(" \t", start);
        end = end == std::string_view::npos ? line.size() : end;
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

} // namespace

// The switch has no default, so a compiler can warn when a new kind lacks a name. parseScript puts
// these names into its JSON, so a changed name changes what the page receives.
const char* kindName(Command::Kind kind)
{
    switch (kind) {
    case Command::Click:
        return "click";
    case Command::Press:
        return "press";
    case Command::Release:
        return "release";
    case Command::Move:
        return "move";
    case Command::Wheel:
        return "wheel";
    case Command::Key:
        return "key";
    case Command::Type:
        return "type";
    case Command::Resize:
        return "resize";
    case Command::Shot:
        return "shot";
    }
    return "";
}

std::vector<Command> parse(std::string_view text, const std::string& fileName)
{
    // Checked before linesOf copies the text into lines. A script of exactly 1 MiB still passes.
    if (text.size() > MAX_SCRIPT_BYTES) {
        throw ScriptError(fileName + ": the script is larger than 1 MiB, more than any script "
                                     "of events needs");
    }
    std::vector<Command> commands;
    const Lines lines = linesOf(text);
    for (size_t index = 0; index < lines.size(); index++) {
        const std::string& line = lines[index];
        const int lineNumber = static_cast<int>(index + 1);
        // Always throws, and the code after each call relies on that: b->second below would
        // otherwise be read from buttons.end(). The first bad line therefore ends the parse and no
        // commands are returned.
        auto fail = [&](const std::string& expected) {
            throw ScriptError(fileName + ":" + std::to_string(lineNumber) + ": expected " +
                              expected + ", found \"" + shown(line) + "\"");
        };
        std::vector<std::string_view> words = wordsOf(line);
        // Skipped lines still count in index, so later commands keep their line numbers. A # opens
        // a comment only as the first character of the first word: "click 1 2 # here" has too many
        // words and fails.
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        Command c;
        c.line = lineNumber;
        // Blanks before the verb go, those at the end stay. There is a word, so the search cannot
        // come back empty. The type branch needs this text to begin with the verb.
        c.text = std::string(line.substr(line.find_first_not_of(" \t")));
        const std::string verb(words[0]);
        // Reads X and Y from words at and at + 1, which must be the last two: "click 10 20" has
        // three words with at 1, "press left 10 20" four with at 2. The count is tested first, so
        // neither index can pass the end.
        auto position = [&](size_t at, const std::string& form) {
            if (words.size() != at + 2 || !number(words[at], c.x, 0, MAX_POSITION) ||
                !number(words[at + 1], c.y, 0, MAX_POSITION)) {
                fail("`" + form + "` with whole numbers X, Y from 0 to " +
                     std::to_string(MAX_POSITION));
            }
        };
        if (verb == "click" || verb == "rclick" || verb == "mclick") {
            // The kind stays at its default, Click; the three verbs differ only in the button.
            c.button = verb == "click" ? 1 : verb == "rclick" ? 3 : 2;
            position(1, verb + " X Y");
        } else if (verb == "press" || verb == "release") {
            c.kind = verb == "press" ? Command::Press : Command::Release;
            // A missing button becomes end() as well, so one test covers both no word and an
            // unknown one.
            auto b = words.size() > 1 ? buttons.find(words[1]) : buttons.end();
            if (b == buttons.end()) {
                fail("`" + verb + " BUTTON X Y`, BUTTON one of left, middle, right or 1 to 9");
            }
            c.button = b->second;
            position(2, verb + " BUTTON X Y");
        } else if (verb == "move") {
            c.kind = Command::Move;
            position(1, "move X Y");
        } else if (verb == "wheel") {
            c.kind = Command::Wheel;
            if (words.size() != 2 || (words[1] != "up" && words[1] != "down")) {
                fail("`wheel up` or `wheel down`");
            }
            // X reports a wheel step as button 4 for up and 5 for down.
            c.button = words[1] == "up" ? 4 : 5;
        } else if (verb == "key") {
            c.kind = Command::Key;
            const trace::Key* key = words.size() == 2 ? keyNamed(words[1]) : nullptr;
            if (key == nullptr) {
                fail("`key NAME` with an X keysym name such as Up, F1, Shift_L or Escape");
            }
            c.keys.push_back(key);
        } else if (verb == "type") {
            c.kind = Command::Type;
            // What follows the verb and the one space or tab after it, as written.
            std::string_view typed = std::string_view(c.text).substr(verb.size());
            // "type" alone leaves nothing to remove, and then no keys, which fails below. With two
            // spaces before "hi", one is dropped and the other typed, giving three keys.
            typed.remove_prefix(typed.empty() ? 0 : 1);
            for (char ch : typed) {
                c.keys.push_back(keyTyping(ch));
                // The null stays as the last entry, which is how the test after the loop learns of
                // a character without a key.
                if (c.keys.back() == nullptr) {
                    break;
                }
            }
            if (c.keys.empty() || c.keys.back() == nullptr) {
                fail("`type TEXT` with printable ASCII text");
            }
        } else if (verb == "resize") {
            c.kind = Command::Resize;
            // A side starts at 1, where a position may be 0.
            if (words.size() != 3 || !number(words[1], c.x, 1, MAX_SIZE) ||
                !number(words[2], c.y, 1, MAX_SIZE)) {
                fail("`resize W H` with whole numbers W, H from 1 to " + std::to_string(MAX_SIZE) +
                     ", the largest window side the X server takes");
            }
        } else if (verb == "shot") {
            c.kind = Command::Shot;
            // Names are split at blanks like other words, so a file name containing a space fails
            // the count.
            if (words.size() != 2 || !plainPngName(words[1])) {
                fail("`shot NAME.png` with a plain file name: no '/', not starting with '-'");
            }
            c.file = std::string(words[1]);
        } else {
            fail("a command: click, rclick, mclick, press, release, move, wheel, key, type, "
                 "resize, shot, or a # comment");
        }
        // A fresh Command is made for each line, so no field carries over from the one before.
        commands.push_back(std::move(c));
    }
    return commands;
}

} // namespace trace
