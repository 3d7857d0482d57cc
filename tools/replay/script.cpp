// SPDX-License-Identifier: MIT
// Parsing of replay scripts. Every line is checked before the program starts, so that a typo
// late in a script does not leave half a session behind.
#include "script.h"

#include <X11/Xlib.h>
#include <charconv>
#include <map>
#include <sstream>

namespace replay {

namespace {

// Turns the text of a replay script into commands, in the order of its lines, or throws at the
// first line that is not one. parse cuts each line into words, lets the first word choose the kind
// of command and checks the rest against that kind's form; this map and number judge the button
// and the numbers. A command joins the list only after its whole line has passed, so a caller gets
// the full script or an exception.
const std::map<std::string, unsigned int> buttons = {
    {"left", 1}, {"middle", 2}, {"right", 3}, {"1", 1}, {"2", 2}, {"3", 3},
    {"4", 4},    {"5", 5},      {"6", 6},     {"7", 7}, {"8", 8}, {"9", 9}};

// The whole word must be one decimal number from least to 32767. A number below least is still
// stored in value before the refusal, so use value only after true.
bool number(const std::string& word, int& value, int least)
{
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character it can't use: "40px" gives 40 with end at the p, so
    // end must be the word's end too.
    return error == std::errc() && end == word.data() + word.size() && value >= least &&
           value <= 32767;
}

} // namespace

std::vector<Command> parse(const std::string& text, const std::string& fileName)
{
    std::vector<Command> commands;
    std::istringstream lines(text);
    std::string line;
    for (int lineNumber = 1; std::getline(lines, line); lineNumber++) {
        // This always throws, and the code after each call counts on it: b->second below is read
        // only when the button was found.
        auto fail = [&](const std::string& expected) {
            throw ScriptError(fileName + ":" + std::to_string(lineNumber) + ": expected " +
                              expected + ", found \"" + line + "\"");
        };
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) {
            words.push_back(w);
        }
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        Command c;
        c.text = line.substr(line.find_first_not_of(" \t"));
        const std::string& verb = words[0];
        // at is the index of X, and Y must be the last word: `click 40 250` has at 1 and three
        // words, `press left 40 250` has at 2 and four.
        auto position = [&](size_t at, const std::string& form) {
            if (words.size() != at + 2 || !number(words[at], c.x, 0) ||
                !number(words[at + 1], c.y, 0)) {
                fail("`" + form + "` with whole numbers X, Y of 0 or more");
            }
        };
        if (verb == "click" || verb == "rclick" || verb == "mclick") {
            c.button = verb == "click" ? 1 : verb == "rclick" ? 3 : 2;
            position(1, verb + " X Y");
        } else if (verb == "press" || verb == "release") {
            c.kind = verb == "press" ? Command::Press : Command::Release;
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
            c.button = words[1] == "up" ? 4 : 5;
        } else if (verb == "key") {
            c.kind = Command::Key;
            if (words.size() != 2 || XStringToKeysym(words[1].c_str()) == NoSymbol) {
                fail("`key NAME` with an X keysym name such as Up, F1, Shift_L or Escape");
            }
            c.argument = words[1];
        } else if (verb == "type") {
            c.kind = Command::Type;
            // The verb is the line's first word, so the first "type" found is the verb itself. One
            // character after it is dropped as the separator and further spaces are text: "type
            // a" types " a".
            size_t start = line.find("type") + 4;
            c.argument = start < line.size() ? line.substr(start + 1) : "";
            bool printable = !c.argument.empty();
            for (char ch : c.argument) {
                printable = printable && ch >= 0x20 && ch < 0x7f;
            }
            if (!printable) {
                fail("`type TEXT` with printable ASCII text");
            }
        } else if (verb == "resize") {
            c.kind = Command::Resize;
            if (words.size() != 3 || !number(words[1], c.x, 1) || !number(words[2], c.y, 1)) {
                fail("`resize W H` with whole numbers W, H of 1 or more");
            }
        } else if (verb == "shot") {
            c.kind = Command::Shot;
            // Five characters leave at least one before ".png"; testing the size first also keeps
            // size() - 4 from wrapping round.
            if (words.size() != 2 || words[1].size() < 5 ||
                words[1].compare(words[1].size() - 4, 4, ".png") != 0) {
                fail("`shot FILE.png`");
            }
            c.argument = words[1];
        } else {
            fail("a command: click, rclick, mclick, press, release, move, wheel, key, type, "
                 "resize, shot, or a # comment");
        }
        commands.push_back(c);
    }
    return commands;
}

} // namespace replay
