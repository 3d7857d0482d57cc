// SPDX-License-Identifier: MIT
// glut-events-exercise-check: plays an exercise's script to the glut-events built beside it,
// through the replay tool there, and holds the trace and the pictures to what the exercise
// expects. Prints "passed", or the first line or picture that differs (or the memory fault
// that a sanitizer reported, at its line), with what was expected and the exercise's hint for
// that kind of difference. The exercises are one path, in the catalogue's order: when one
// fails, those before it are checked too, and the first of them that fails is named. The
// rules are the core's (trace/); what is here runs the replay tool and reads its pictures.
//   glut-events-exercise-check [--results DIR] [--pictures DIR] EXERCISES NAME   check one
//   glut-events-exercise-check --list EXERCISES [RESULTS]
//                                   the exercises in order, which pass, and which is next
//   glut-events-exercise-check --show EXERCISES NAME   what to do
// EXERCISES holds catalogue.txt (the exercises in order, with their summaries and hints) and a
// folder for each: script.txt (replay commands), expected.txt (the trace as the replay tool
// prints it, with "# picture NAME.png: X Y, X Y" lines naming the points each shot must show,
// y up from the bottom) and task.md; the checkout that holds it is where the program's files
// are. RESULTS holds a file for each exercise checked, reading "passed" or "not yet"; a picture
// that differs is kept in PICTURES/NAME/.
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "desktop/program_settings.h"
#include "tools/replay/png.h"
#include "trace/catalogue.h"
#include "trace/exercise.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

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

std::string kept(const std::string& results, const std::string& name)
{
    if (results.empty() || ::access((results + "/" + name).c_str(), R_OK) != 0) {
        return "not checked";
    }
    trace::Lines lines = trace::linesOf(desktop::readFile(results + "/" + name));
    return lines.empty() ? "not checked" : lines.front();
}

int list(const std::string& exercises, const std::string& results)
{
    std::vector<trace::Exercise> all = catalogue(exercises);
    size_t nameWidth = 0, summaryWidth = 0;
    for (const trace::Exercise& e : all) {
        nameWidth = std::max(nameWidth, e.name.size());
        summaryWidth = std::max(summaryWidth, e.summary.size());
    }
    const trace::Exercise* next = trace::nextExercise(
        all, [&](const trace::Exercise& e) { return kept(results, e.name) == "passed"; });
    for (const trace::Exercise& e : all) {
        std::cout << (&e == next ? "> " : "  ") << std::left
                  << std::setw(static_cast<int>(nameWidth)) << e.name << "  "
                  << std::setw(static_cast<int>(summaryWidth)) << e.summary << "  "
                  << kept(results, e.name) << (&e == next ? " (next)" : "") << "\n";
    }
    std::cout << "\n" << trace::progress(next) << "\n";
    return 0;
}

int show(const std::string& exercises, const std::string& name)
{
    const std::vector<trace::Exercise> all = catalogue(exercises);
    const trace::Exercise& exercise = trace::exerciseNamed(all, name);
    std::cout << desktop::readFile(exercises + "/" + exercise.name + "/task.md");
    return 0;
}

// One exercise's script played and held to what it expects.
class Check {
  public:
    Check(const std::string& exercises, const trace::Exercise& exercise)
        : exercise_(exercise),
          top_(fs::weakly_canonical(fs::absolute(exercises)).parent_path().string())
    {
        const std::string folder = exercises + "/" + exercise.name;
        const std::string expectedPath = folder + "/expected.txt";
        trace::Expected expected =
            trace::readExpected(desktop::readFile(expectedPath), expectedPath);

        // The shots go to the scratch directory, the replay tool's working directory.
        desktop::Program replay(
            {.args = {scratch_.file("script.txt", desktop::readFile(folder + "/script.txt"))},
             .executable = besideThis("glut-events-replay"),
             .directory = scratch_.path()});
        trace::Lines lines;
        while (!replay.atEnd(desktop::timeout(std::chrono::seconds(60)))) {
            lines.push_back(replay.nextLine());
        }
        desktop::ExitStatus status = replay.wait();
        const std::string errors = replay.errors();

        // A memory fault is the cause of whatever follows it in the trace.
        difference_ =
            trace::memoryFault(errors, lines, top_, [&](const std::string& file, int line) {
                std::ifstream in(top_ + "/" + file);
                std::string text;
                for (int n = 0; n < line && std::getline(in, text); n++) {
                }
                return in ? text : std::string();
            });
        if (difference_) {
            return;
        }
        std::map<std::string, trace::Image> pictures;
        auto picture = [&](const std::string& file) -> const trace::Image* {
            auto found = pictures.find(file);
            if (found == pictures.end()) {
                found = pictures.emplace(file, replay::readPng(scratch_.path() + "/" + file)).first;
            }
            return &found->second;
        };
        difference_ = trace::firstDifference(expected, lines, picture, desktop::PROGRAM_SCENE);
        if (difference_ && difference_->kind != trace::Miss::Picture &&
            (!status.exited || status.code != 0)) {
            std::string said = errors;
            while (!said.empty() && said.back() == '\n') {
                said.pop_back();
            }
            note_ = "(the replay tool ended with " + status.describe() +
                    (said.empty() ? "" : ": " + said) + ")";
        }
    }

    bool passed() const { return !difference_.has_value(); }

    // Writes "passed" or "not yet" for the list.
    void keep(const std::string& results) const
    {
        if (!results.empty()) {
            fs::create_directories(results);
            std::ofstream(results + "/" + exercise_.name)
                << (passed() ? "passed" : "not yet") << "\n";
        }
    }

    // The verdict, with the picture that differs copied to PICTURES/NAME/ if it is given.
    std::string verdict(const trace::Exercise* earlier, const std::string& pictures) const
    {
        trace::Context context{.earlier = earlier, .note = note_};
        if (difference_ && difference_->kind == trace::Miss::Picture && !pictures.empty()) {
            const std::string folder = pictures + "/" + exercise_.name;
            const std::string copy = folder + "/" + difference_->picture;
            fs::create_directories(folder);
            fs::copy_file(scratch_.path() + "/" + difference_->picture, copy,
                          fs::copy_options::overwrite_existing);
            context.pictureAt = "kept in " + copy;
        }
        return trace::verdict(difference_, exercise_, context);
    }

  private:
    const trace::Exercise& exercise_;
    std::string top_;
    desktop::ScratchDirectory scratch_;
    std::optional<trace::Difference> difference_;
    std::string note_;
};

int check(const std::string& exercises, const std::string& name, const std::string& results,
          const std::string& pictures)
{
    const std::vector<trace::Exercise> all = catalogue(exercises);
    const trace::Exercise& exercise = trace::exerciseNamed(all, name);
    Check own(exercises, exercise);
    own.keep(results);
    // The path: an exercise expects what those before it do too. The first of them that does
    // not pass is what to do first.
    const trace::Exercise* earlier = nullptr;
    for (const trace::Exercise* e = all.data(); !own.passed() && e != &exercise && !earlier; e++) {
        Check before(exercises, *e);
        before.keep(results);
        earlier = before.passed() ? nullptr : e;
    }
    std::cout << own.verdict(earlier, pictures) << "\n";
    return own.passed() ? 0 : 1;
}

int usage(const char* self)
{
    std::cerr << "usage: " << self << " [--results DIR] [--pictures DIR] EXERCISES NAME\n       "
              << self << " --list EXERCISES [RESULTS]\n       " << self
              << " --show EXERCISES NAME\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args.size() <= 3 && args[0] == "--list") {
            return list(args[1], args.size() == 3 ? args[2] : "");
        }
        if (args.size() == 3 && args[0] == "--show") {
            return show(args[1], args[2]);
        }
        std::string results, pictures;
        while (args.size() > 2 && (args[0] == "--results" || args[0] == "--pictures")) {
            (args[0] == "--results" ? results : pictures) = args[1];
            args.erase(args.begin(), args.begin() + 2);
        }
        if (args.size() == 2 && !args[0].starts_with("-")) {
            return check(args[0], args[1], results, pictures);
        }
        return usage(argv[0]);
    } catch (const std::exception& e) {
        std::cerr << "glut-events-exercise-check: " << e.what() << "\n";
        return 2;
    }
}
