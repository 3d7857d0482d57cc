// SPDX-License-Identifier: MIT
// glut-events-exercise-check: plays an exercise's script to the glut-events built beside it,
// through the replay tool there, and holds the trace and the pictures to what the exercise
// expects. Prints "passed", or the first line or picture that differs, with what was expected
// and the exercise's hint for that kind of difference. The rules are the core's (trace/); what
// is here runs the replay tool and reads its pictures.
//   glut-events-exercise-check EXERCISES NAME          check one
//   glut-events-exercise-check --list EXERCISES [RESULTS]
//                                   the exercises in order, which pass, and which is next
//   glut-events-exercise-check --show EXERCISES NAME   what to do
// EXERCISES holds catalogue.txt (the exercises in order, with their summaries and hints) and a
// folder for each: script.txt (replay commands), expected.txt (the trace as the replay tool
// prints it, with "# picture NAME.png: X Y, X Y" lines naming the points each shot must show,
// y up from the bottom) and task.md. RESULTS holds a file for each exercise checked, reading
// "passed" or "not yet" (tools/exercise keeps them).
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "desktop/program_settings.h"
#include "tools/replay/png.h"
#include "trace/catalogue.h"
#include "trace/exercise.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <unistd.h>

namespace {

// The replay tool beside this program.
std::string besideThis(const std::string& name)
{
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

std::vector<trace::Exercise> catalogue(const std::string& exercises)
{
    const std::string path = exercises + "/catalogue.txt";
    return trace::readCatalogue(desktop::readFile(path), path);
}

int list(const std::string& exercises, const std::string& results)
{
    std::vector<trace::Exercise> all = catalogue(exercises);
    size_t nameWidth = 0, summaryWidth = 0;
    for (const trace::Exercise& e : all) {
        nameWidth = std::max(nameWidth, e.name.size());
        summaryWidth = std::max(summaryWidth, e.summary.size());
    }
    bool nextShown = false;
    for (const trace::Exercise& e : all) {
        std::string outcome = "not checked";
        if (!results.empty() && ::access((results + "/" + e.name).c_str(), R_OK) == 0) {
            trace::Lines kept = trace::linesOf(desktop::readFile(results + "/" + e.name));
            outcome = kept.empty() ? outcome : kept.front();
        }
        // The first that does not pass yet, in the catalogue's order, is the one to take next.
        bool next = !nextShown && outcome != "passed";
        nextShown = nextShown || next;
        std::cout << (next ? "> " : "  ") << std::left << std::setw(static_cast<int>(nameWidth))
                  << e.name << "  " << std::setw(static_cast<int>(summaryWidth)) << e.summary
                  << "  " << outcome << (next ? " (next)" : "") << "\n";
    }
    return 0;
}

int show(const std::string& exercises, const std::string& name)
{
    const std::vector<trace::Exercise> all = catalogue(exercises);
    const trace::Exercise& exercise = trace::exerciseNamed(all, name);
    std::cout << desktop::readFile(exercises + "/" + exercise.name + "/task.md");
    return 0;
}

int check(const std::string& exercises, const std::string& name)
{
    const std::vector<trace::Exercise> all = catalogue(exercises);
    const trace::Exercise& exercise = trace::exerciseNamed(all, name);
    const std::string folder = exercises + "/" + exercise.name;
    const std::string expectedPath = folder + "/expected.txt";
    trace::Expected expected = trace::readExpected(desktop::readFile(expectedPath), expectedPath);

    // The shots go to the scratch directory, the replay tool's working directory.
    desktop::ScratchDirectory scratch;
    desktop::Program replay(
        {.args = {scratch.file("script.txt", desktop::readFile(folder + "/script.txt"))},
         .executable = besideThis("glut-events-replay"),
         .directory = scratch.path()});
    trace::Lines lines;
    while (!replay.atEnd(desktop::timeout(std::chrono::seconds(60)))) {
        lines.push_back(replay.nextLine());
    }
    desktop::ExitStatus status = replay.wait();

    std::map<std::string, trace::Image> pictures;
    auto picture = [&](const std::string& file) -> const trace::Image* {
        auto found = pictures.find(file);
        if (found == pictures.end()) {
            found = pictures.emplace(file, replay::readPng(scratch.path() + "/" + file)).first;
        }
        return &found->second;
    };
    auto difference = trace::firstDifference(expected, lines, picture, desktop::PROGRAM_SCENE);
    std::string note;
    if (difference && difference->kind != trace::Miss::Picture &&
        (!status.exited || status.code != 0)) {
        note = "(the replay tool ended with " + status.describe() + ": " + replay.errors() + ")";
    }
    std::cout << trace::verdict(difference, exercise, note) << "\n";
    return difference ? 1 : 0;
}

int usage(const char* self)
{
    std::cerr << "usage: " << self << " EXERCISES NAME\n       " << self
              << " --list EXERCISES [RESULTS]\n       " << self << " --show EXERCISES NAME\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args.size() <= 3 && args[0] == "--list") {
            return list(args[1], args.size() == 3 ? args[2] : "");
        }
        if (args.size() == 3 && args[0] == "--show") {
            return show(args[1], args[2]);
        }
        if (args.size() == 2 && !args[0].starts_with("-")) {
            return check(args[0], args[1]);
        }
        return usage(argv[0]);
    } catch (const std::exception& e) {
        std::cerr << "glut-events-exercise-check: " << e.what() << "\n";
        return 2;
    }
}
