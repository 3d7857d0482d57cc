// SPDX-License-Identifier: MIT
// Reading the catalogue of the exercises, every line checked.
#include "catalogue.h"

#include "text.h"

#include <algorithm>

namespace trace {

namespace {

// An exercise's name is its folder's: lower-case letters, digits and dashes.
bool plainName(std::string_view name)
{
    // The empty test comes first because front() needs a character. Callers pass the whole rest of
    // a line, so a second word is refused too, by its space.
    return !name.empty() && name.front() != '-' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// The first word of the text and what follows the spaces after it.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text)
{
    // With no space, find gives npos and min makes it the text's length: the word is the whole
    // text and the rest is empty.
    size_t end = std::min(text.find(' '), text.size());
    std::string_view rest = text.substr(end);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    return {text.substr(0, end), rest};
}

} // namespace

// An exercise has no closing line: it ends where the next begins or the text does. So finish runs
// at both places, and the hints seen so far are kept in given and any until then.
std::vector<Exercise> readCatalogue(std::string_view text, const std::string& fileName)
{
    std::vector<Exercise> exercises;
    // Hints given for each kind, and the one for any kind, of the exercise being read.
    std::array<bool, MISS_NAMES.size()> given{};
    std::string any;
    int lineNumber = 0, begun = 0;
    // Both are views into the strings of lines below, which must stay unchanged while they are in
    // use.
    std::string_view line, begunLine;
    auto fail = [&](const std::string& expected) {
        throw CatalogueError(fileName + ":" + std::to_string(lineNumber) + ": expected " +
                             expected + ", found \"" + shown(line) + "\"");
    };
    // Every exercise has a summary and a hint of every kind.
    auto finish = [&] {
        if (exercises.empty()) {
            return;
        }
        Exercise& e = exercises.back();
        for (size_t kind = 0; kind < given.size(); kind++) {
            if (!given[kind] && any.empty()) {
                // The lack shows only at the exercise's end, so the message is turned back to the
                // line that began it.
                lineNumber = begun;
                line = begunLine;
                fail(std::string("a hint for the kind ") + MISS_NAMES[kind] + " (or any) of `" +
                     "exercise " + e.name + "`");
            }
            // A hint for the kind itself wins over any, whichever was written first: with `hint
            // any A` and `hint missing B`, missing gets B and the other kinds get A.
            e.hints[kind] = given[kind] ? e.hints[kind] : any;
        }
        if (e.summary.empty()) {
            lineNumber = begun;
            line = begunLine;
            fail("a summary of `exercise " + e.name + "`");
        }
    };
    const Lines lines = linesOf(text);
    for (const std::string& each : lines) {
        line = each;
        lineNumber++;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto [keyword, rest] = firstWord(line);
        if (keyword == "exercise") {
            // This must come before the new exercise is added and given and any are cleared, as
            // finish works on the last exercise and on both of those.
            finish();
            if (!plainName(rest)) {
                fail("`exercise NAME`, NAME of lower-case letters, digits and dashes");
            }
            for (const Exercise& e : exercises) {
                if (e.name == rest) {
                    fail("a name that no other exercise has");
                }
            }
            exercises.push_back({std::string(rest), "", {}});
            given = {};
            any.clear();
            begun = lineNumber;
            begunLine = line;
        } else if (exercises.empty()) {
            // This branch also guards the ones below, which call exercises.back().
            fail("`exercise NAME` first");
        } else if (keyword == "summary" && !rest.empty() && exercises.back().summary.empty()) {
            exercises.back().summary = std::string(rest);
        } else if (keyword == "hint") {
            auto [kind, hint] = firstWord(rest);
            auto named = std::find(MISS_NAMES.begin(), MISS_NAMES.end(), kind);
            if (hint.empty() || (named == MISS_NAMES.end() && kind != "any")) {
                fail("`hint KIND TEXT`, KIND one of any, differs, missing, extra, picture");
            }
            // The search ends at end() for "any" alone here, as other unknown words were refused
            // above. A repeated hint of the same kind replaces the earlier one.
            if (named == MISS_NAMES.end()) {
                any = std::string(hint);
            } else {
                // The place in MISS_NAMES is the index that Exercise::hint looks up by Miss, so
                // the names and the enum must keep the same order.
                auto at = static_cast<size_t>(named - MISS_NAMES.begin());
                given[at] = true;
                exercises.back().hints[at] = std::string(hint);
            }
        } else {
            fail("`exercise NAME`, one `summary TEXT`, `hint KIND TEXT` or a # comment");
        }
    }
    // No `exercise` line follows the last exercise, so it is checked here.
    finish();
    if (exercises.empty()) {
        lineNumber = 1;
        line = {};
        fail("at least one `exercise NAME`");
    }
    return exercises;
}

// The result refers into the catalogue, so it lasts only as long as that vector is alive and
// unchanged. The names passed on the way are gathered for the error.
const Exercise& exerciseNamed(const std::vector<Exercise>& catalogue, std::string_view name)
{
    std::string names;
    for (const Exercise& e : catalogue) {
        if (e.name == name) {
            return e;
        }
        names += (names.empty() ? "" : " ") + e.name;
    }
    throw CatalogueError("no exercise \"" + shown(name) + "\"; there are: " + names);
}

} // namespace trace
