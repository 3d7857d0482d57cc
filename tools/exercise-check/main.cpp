// SPDX-License-Identifier: MIT
// glut-events-exercise-check: plays an exercise's script to the glut-events built beside it,
// through the replay tool there, and holds the trace and the pictures to what the exercise
// expects. Prints "passed", or the first line or picture that differs, with what was expected
// and the exercise's hint.
//   glut-events-exercise-check EXERCISE_DIRECTORY
// The directory holds script.txt (replay commands), expected.txt (the trace as the replay tool
// prints it, with "# picture NAME.png: X Y, X Y" lines naming the points each shot must show,
// y up from the bottom) and task.md (its "Hint:" line is shown on a failure).
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "probes.h"
#include "tools/replay/png.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <unistd.h>

using Lines = std::vector<std::string>;

namespace {

const std::string REDRAW = "display() called...";

Lines lines(const std::string& text)
{
    Lines all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// The toolkit draws once for events that come together, twice for the same events apart, as
// timing has it: a run of redraws counts as one.
Lines oneRedrawARun(const Lines& trace)
{
    Lines kept;
    for (const std::string& line : trace) {
        if (line != REDRAW || kept.empty() || kept.back() != REDRAW) {
            kept.push_back(line);
        }
    }
    return kept;
}

struct Picture {
    std::string file;
    std::vector<desktop::Point> points;
};

// "# picture NAME.png: X Y, X Y" (or "none"), or nothing if the line is not one.
std::optional<Picture> pictureLine(const std::string& line)
{
    const std::string prefix = "# picture ";
    auto colon = line.find(": ");
    if (!line.starts_with(prefix) || colon == std::string::npos) {
        return std::nullopt;
    }
    Picture p{line.substr(prefix.size(), colon - prefix.size()), {}};
    std::string rest = line.substr(colon + 2);
    if (rest != "none") {
        std::istringstream in(rest);
        for (std::string part; std::getline(in, part, ',');) {
            std::istringstream xy(part);
            desktop::Point point;
            if (!(xy >> point.x >> point.y)) {
                throw std::runtime_error("expected.txt: cannot read the points of \"" + line +
                                         "\"");
            }
            p.points.push_back(point);
        }
    }
    return p;
}

std::string hint(const std::string& exercise)
{
    for (const std::string& line : lines(desktop::readFile(exercise + "/task.md"))) {
        if (line.starts_with("Hint: ")) {
            return line;
        }
    }
    return "";
}

// The replay tool beside this program.
std::string besideThis(const std::string& name)
{
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " EXERCISE_DIRECTORY\n";
        return 2;
    }
    const std::string exercise = argv[1];
    try {
        desktop::ScratchDirectory scratch;
        // The shots go to the scratch directory; the trace names them as the script does.
        std::string script;
        for (const std::string& line : lines(desktop::readFile(exercise + "/script.txt"))) {
            script +=
                line.starts_with("shot ") ? "shot " + scratch.path() + "/" + line.substr(5) : line;
            script += "\n";
        }
        desktop::Program replay({.args = {scratch.file("script.txt", script)},
                                 .executable = besideThis("glut-events-replay")});
        Lines trace;
        while (!replay.atEnd(desktop::timeout(std::chrono::seconds(60)))) {
            std::string line = replay.nextLine();
            auto at = line.find(scratch.path() + "/");
            if (at != std::string::npos) {
                line.erase(at, scratch.path().size() + 1);
            }
            trace.push_back(line);
        }
        desktop::ExitStatus status = replay.wait();

        Lines expected;
        std::vector<Picture> pictures;
        for (const std::string& line : lines(desktop::readFile(exercise + "/expected.txt"))) {
            if (auto p = pictureLine(line)) {
                pictures.push_back(*p);
            } else {
                expected.push_back(line);
            }
        }
        Lines want = oneRedrawARun(expected), got = oneRedrawARun(trace);
        std::string event = "the start";
        for (size_t i = 0; i < want.size() || i < got.size(); i++) {
            if (i < want.size() && i < got.size() && want[i] == got[i]) {
                if (want[i].starts_with("# ")) {
                    event = "`" + want[i].substr(2) + "`";
                }
                continue;
            }
            std::string wrote = i >= got.size() ? "wrote nothing more"
                                : got[i].starts_with("# ")
                                    ? "wrote nothing more before `" + got[i].substr(2) + "`"
                                    : "wrote `" + got[i] + "`";
            std::cout << "not yet: after " << event << ", expected "
                      << (i < want.size() ? "`" + want[i] + "`" : "nothing more")
                      << ", but the program " << wrote << "\n";
            if (!status.exited || status.code != 0) {
                std::cout << "(the replay tool ended with " << status.describe() << ": "
                          << replay.errors() << ")\n";
            }
            std::cout << hint(exercise) << "\n";
            return 1;
        }
        for (const Picture& p : pictures) {
            std::string problems =
                probes::sceneProblems(replay::readPng(scratch.path() + "/" + p.file), p.points);
            if (!problems.empty()) {
                std::cout << "not yet: at `shot " << p.file << "`, "
                          << problems.substr(0, problems.find('\n')) << "\n"
                          << hint(exercise) << "\n";
                return 1;
            }
        }
        std::cout << "passed\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "glut-events-exercise-check: " << e.what() << "\n";
        return 2;
    }
}
