// SPDX-License-Identifier: MIT
// The page's binding of the core (trace.js and trace.wasm beside the page): plain functions on
// strings, which every emscripten's embind takes alike. Results are JSON text or plain text; a
// fault (text that is not what a function reads) comes back as {"error": ...} or, where the
// result is plain text, as a line beginning "error: ". Nothing is thrown into JavaScript.
//   const trace = await createTrace();  // import createTrace from './trace.js'
#include "call_lines.h"
#include "catalogue.h"
#include "exercise.h"
#include "json.h"
#include "probes.h"
#include "script.h"

#include <algorithm>
#include <emscripten/bind.h>
#include <map>

namespace {

using trace::jsonString;

// jsonString supplies the quotes around the message, so none are written here.
std::string error(const std::string& message)
{
    return "{\"error\":" + jsonString(message) + "}";
}

// settings.json as page/settings.cpp writes it: dotSize, dotColour, lineColour, ...
trace::SceneSettings settingsOf(const std::string& json)
{
    trace::Json settings = trace::readJson(json);
    // A missing member arrives as null and fails like one of the wrong type. The exception is
    // meant for the try block of the exported function that called settingsOf, which turns it into
    // its own form of error.
    auto number = [](const trace::Json* value, const char* name) {
        if (value == nullptr || value->type != trace::Json::Number) {
            throw std::runtime_error(std::string("the settings give no number ") + name);
        }
        return static_cast<float>(value->number);
    };
    // A colour is exactly three numbers; a fourth, such as an alpha value, is refused. A wrong
    // element is reported under the name of the whole colour.
    auto colour = [&](const char* name) {
        const trace::Json* value = settings.member(name);
        if (value == nullptr || value->type != trace::Json::Array || value->items.size() != 3) {
            throw std::runtime_error(std::string("the settings give no colour ") + name);
        }
        return std::array<float, 3>{number(&value->items[0], name), number(&value->items[1], name),
                                    number(&value->items[2], name)};
    };
    // The values are matched to the members of SceneSettings by position, so this order has to
    // follow any change to that type.
    return {number(settings.member("dotSize"), "dotSize"), colour("dotColour"),
            colour("lineColour")};
}

// RGBA bytes, top row first, as a canvas gives them.
trace::Image imageOf(int width, int height, const std::string& rgba)
{
    // Negative sides are refused before the casts, which would turn them into huge sizes. Each
    // pixel takes four bytes, so a picture of 2 x 1 needs 8.
    if (width < 0 || height < 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        throw std::runtime_error("a picture of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels is not " +
                                 std::to_string(rgba.size()) + " bytes");
    }
    std::vector<trace::Rgb> pixels(rgba.size() / 4);
    // Pixel i starts at byte i * 4; the fourth byte, alpha, is not kept. The casts bring char
    // values back to 0 to 255.
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = {static_cast<std::uint8_t>(rgba[i * 4]),
                     static_cast<std::uint8_t>(rgba[i * 4 + 1]),
                     static_cast<std::uint8_t>(rgba[i * 4 + 2])};
    }
    return trace::Image(width, height, std::move(pixels));
}

// The one state kept between calls: addPicture fills it, checkExercise looks files up in it and
// clearPictures empties it. Pictures stay until cleared or replaced, so one left from an earlier
// check is still found under its file name in the next.
std::map<std::string, trace::Image>& pictures()
{
    static std::map<std::string, trace::Image> taken;
    return taken;
}

// Runs the whole parse, then writes {"commands":[...]} with one object per command. A script of
// nothing but comments gives an empty list, and a bad line gives the error object with no commands
// at all.
std::string parseScript(const std::string& text, const std::string& fileName)
{
    std::vector<trace::Command> commands;
    try {
        commands = trace::parse(text, fileName);
    } catch (const std::exception& e) {
        return error(e.what());
    }
    std::string out = "{\"commands\":[";
    for (const trace::Command& c : commands) {
        using trace::Command;
        // The address tells the first command from the rest, so only later ones get a comma in
        // front.
        out += &c == commands.data() ? "{" : ",{";
        out += "\"kind\":" + jsonString(trace::kindName(c.kind));
        out += ",\"text\":" + jsonString(c.text) + ",\"line\":" + std::to_string(c.line);
        if (c.kind == Command::Click || c.kind == Command::Press || c.kind == Command::Release ||
            c.kind == Command::Wheel) {
            out += ",\"button\":" + std::to_string(c.button);
        }
        // Resize passes this test, so its width and height go out as x and y.
        if (c.kind != Command::Wheel && c.kind != Command::Key && c.kind != Command::Type &&
            c.kind != Command::Shot) {
            out += ",\"x\":" + std::to_string(c.x) + ",\"y\":" + std::to_string(c.y);
        }
        if (c.kind == Command::Shot) {
            out += ",\"file\":" + jsonString(c.file);
        }
        if (c.kind == Command::Key || c.kind == Command::Type) {
            out += ",\"keys\":[";
            for (size_t i = 0; i < c.keys.size(); i++) {
                // Safe to follow because parse fails on a line whose key is null rather than
                // returning it.
                const trace::Key* k = c.keys[i];
                out += i == 0 ? "{" : ",{";
                // A key's text is a single char, with 0 for none. Without the test, a key that
                // types nothing would give a string holding a NUL character instead of an empty
                // one.
                out += "\"name\":" + jsonString(k->name) + ",\"code\":" + jsonString(k->code) +
                       ",\"keyCode\":" + std::to_string(k->keyCode) +
                       ",\"shift\":" + (k->shift ? "true" : "false") +
                       ",\"text\":" + jsonString(k->text ? std::string(1, k->text) : "") + "}";
            }
            out += "]";
        }
        out += "}";
    }
    return out + "]}";
}

// A line that is no call is an ordinary answer here, the JSON value null, and not an error object.
// The inner call needs its trace:: prefix, since the plain name means this function.
std::string readCall(const std::string& line)
{
    std::optional<trace::Call> call = trace::readCall(line);
    if (!call) {
        return "null";
    }
    std::string out = "{\"name\":" + jsonString(call->name) + ",\"args\":[";
    for (size_t i = 0; i < call->args.size(); i++) {
        // The first argument has index 0 and gets no comma.
        out += (i ? "," : "") + jsonString(call->args[i]);
    }
    return out + "]}";
}

// Gives the page a JSON array with the name and summary of each exercise, in the order
// readCatalogue returns them. The result is an array on success and an object on a fault, which is
// how a caller tells them apart.
std::string catalogue(const std::string& text)
{
    try {
        std::string out = "[";
        for (const trace::Exercise& e : trace::readCatalogue(text, "catalogue.txt")) {
            // out begins as "[", so a length above 1 means an entry is already there and a comma
            // is due.
            out += (out.size() > 1 ? ",{" : "{") + std::string("\"name\":") + jsonString(e.name) +
                   ",\"summary\":" + jsonString(e.summary) + "}";
        }
        return out + "]";
    } catch (const std::exception& e) {
        return error(e.what());
    }
}

// An empty string means the picture was taken. It has to be added before checkExercise is called,
// which finds it by the same file name.
std::string addPicture(const std::string& file, int width, int height, const std::string& rgba)
{
    try {
        // imageOf runs before the map is touched, so bytes of the wrong length leave an earlier
        // picture of that name in place. A good picture replaces it.
        pictures().insert_or_assign(file, imageOf(width, height, rgba));
        return "";
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

void clearPictures()
{
    pictures().clear();
}

// The first difference of the trace (and the pictures added) from what the exercise expects:
// {"difference": null} when it passes, else {"difference": {"kind": "picture", "text": ...,
// "picture": FILE, "report": ...}}, for verdict() to word.
std::string checkExercise(const std::string& catalogueText, const std::string& name,
                          const std::string& expectedText, const std::string& traceText,
                          const std::string& settingsJson)
{
    try {
        std::vector<trace::Exercise> exercises =
            trace::readCatalogue(catalogueText, "catalogue.txt");
        // The result is dropped and name plays no further part in the comparison, so this line
        // matters only for an exception, which would come back as error JSON.
        trace::exerciseNamed(exercises, name);
        trace::Expected expected = trace::readExpected(expectedText, "expected.txt");
        auto difference = trace::firstDifference(
            expected, trace::linesOf(traceText),
            [](const std::string& file) -> const trace::Image* {
                // A file that was not added gives null, leaving firstDifference to decide what
                // that means. Otherwise the pointer leads into the shared map and holds until that
                // entry is removed.
                auto found = pictures().find(file);
                return found == pictures().end() ? nullptr : &found->second;
            },
            settingsOf(settingsJson));
        if (!difference) {
            return "{\"difference\":null}";
        }
        // The kind goes out as a name and not a number. MISS_NAMES is indexed by the enum value,
        // so its order must match that of Miss; verdict() turns the name back by the same table.
        return "{\"difference\":{\"kind\":" +
               jsonString(trace::MISS_NAMES[static_cast<size_t>(difference->kind)]) +
               ",\"text\":" + jsonString(difference->text) +
               ",\"picture\":" + jsonString(difference->picture) +
               ",\"report\":" + jsonString(difference->report) + "}}";
    } catch (const std::exception& e) {
        return error(e.what());
    }
}

// What the check says, as the desktop's checker says it: the difference as checkExercise gave
// it (or null), the earlier exercise of the path that does not pass (or ""), and where the
// picture that differs is shown.
std::string verdict(const std::string& catalogueText, const std::string& name,
                    const std::string& differenceJson, const std::string& earlier,
                    const std::string& pictureAt)
{
    try {
        std::vector<trace::Exercise> exercises =
            trace::readCatalogue(catalogueText, "catalogue.txt");
        const trace::Exercise& exercise = trace::exerciseNamed(exercises, name);
        trace::Json read = trace::readJson(differenceJson);
        // Stays empty when the JSON is null, which stands for a pass.
        std::optional<trace::Difference> difference;
        if (read.type == trace::Json::Object) {
            // Fetches a member that must be a string, and returns a copy, so the result does not
            // depend on the parsed JSON.
            auto text = [&](const char* member) {
                const trace::Json* value = read.member(member);
                if (value == nullptr || value->type != trace::Json::String) {
                    throw std::runtime_error(std::string("the difference gives no ") + member);
                }
                return value->string;
            };
            // The reverse of checkExercise: the index at which the name is found becomes the enum
            // value again, so a name found at index 2 is Miss 2. An unknown name must stop here,
            // as the end of the table is no valid kind.
            auto kind = std::find(trace::MISS_NAMES.begin(), trace::MISS_NAMES.end(), text("kind"));
            if (kind == trace::MISS_NAMES.end()) {
                throw std::runtime_error("no kind of difference \"" + text("kind") + "\"");
            }
            difference =
                trace::Difference{static_cast<trace::Miss>(kind - trace::MISS_NAMES.begin()),
                                  text("text"), text("picture"), text("report")};
        } else if (read.type != trace::Json::Null) {
            // A string, number or array is refused rather than read as a pass, so the page must
            // hand over the inner value of "difference" and not an error text.
            throw std::runtime_error("a difference is an object or null");
        }
        // The options may hold a pointer obtained from exercises, so that vector has to live until
        // this call returns.
        return trace::verdict(
            difference, exercise,
            {.earlier = earlier.empty() ? nullptr : &trace::exerciseNamed(exercises, earlier),
             .pictureAt = pictureAt});
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

// {"next": NAME or null, "text": "Next: ..."}: the exercise to take next, of those that
// `passedJson` (["release", ...]) says pass, and what the list says of it.
std::string progress(const std::string& catalogueText, const std::string& passedJson)
{
    try {
        std::vector<trace::Exercise> exercises =
            trace::readCatalogue(catalogueText, "catalogue.txt");
        trace::Json passed = trace::readJson(passedJson);
        // Without this, JSON of another type could look like a list in which no exercise has
        // passed.
        if (passed.type != trace::Json::Array) {
            throw std::runtime_error("the exercises that pass are [NAME, ...]");
        }
        // The test given to nextExercise searches the list by exact name, so the order of the
        // names in passedJson does not matter, nor do duplicates or names the catalogue lacks.
        const trace::Exercise* next = trace::nextExercise(exercises, [&](const trace::Exercise& e) {
            return std::any_of(passed.items.begin(), passed.items.end(),
                               [&](const trace::Json& n) { return n.string == e.name; });
        });
        // next may be null, which becomes a bare JSON null without quotes. trace::progress is
        // handed the same pointer, null included, and words both cases.
        return std::string("{\"next\":") + (next ? jsonString(next->name) : "null") +
               ",\"text\":" + jsonString(trace::progress(next)) + "}";
    } catch (const std::exception& e) {
        return error(e.what());
    }
}

// Turns the page's points, canvas bytes and settings into the core's types and returns the core's
// text unchanged. A fault in any of the three inputs comes back as an "error: " line instead.
std::string sceneProblems(const std::string& pointsJson, int width, int height,
                          const std::string& rgba, const std::string& settingsJson)
{
    try {
        std::vector<trace::Point> points;
        trace::Json listed = trace::readJson(pointsJson);
        for (const trace::Json& p : listed.items) {
            // The count is tested before the two elements are looked at, so a short pair such as
            // [5] is refused without reading past its end.
            if (p.type != trace::Json::Array || p.items.size() != 2 ||
                p.items[0].type != trace::Json::Number || p.items[1].type != trace::Json::Number) {
                throw std::runtime_error("points are [[x, y], ...]");
            }
            // The casts cut fractions toward zero, so [10.9, 20] becomes the point 10, 20.
            points.push_back(
                {static_cast<int>(p.items[0].number), static_cast<int>(p.items[1].number)});
        }
        // A value with no items passes the loop untouched; this tells it from an empty array,
        // which is valid and means no points.
        if (listed.type != trace::Json::Array) {
            throw std::runtime_error("points are [[x, y], ...]");
        }
        return trace::sceneProblems(imageOf(width, height, rgba), points, settingsOf(settingsJson));
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

} // namespace

// The strings are the names JavaScript calls, so changing one breaks its callers, while the C++
// functions can be renamed freely. A new function must be listed here to be reachable through this
// module.
EMSCRIPTEN_BINDINGS(trace)
{
    emscripten::function("parseScript", &parseScript);
    emscripten::function("readCall", &readCall);
    emscripten::function("catalogue", &catalogue);
    emscripten::function("addPicture", &addPicture);
    emscripten::function("clearPictures", &clearPictures);
    emscripten::function("checkExercise", &checkExercise);
    emscripten::function("verdict", &verdict);
    emscripten::function("progress", &progress);
    emscripten::function("sceneProblems", &sceneProblems);
}
