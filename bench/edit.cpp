// SPDX-License-Identifier: MIT
// Benchmark of the edit loop: in a copy of this checkout, `tools/run --watch` on a private
// Xvfb, the time from a save in src/ to the new program's first "display() called..." line,
// for a callback's file and for the settings, side by side round by round. Prints medians and
// their goals; --write also writes them to bench/results/edit-loop.md.
//   glut-events-bench-edit [--rounds N] [--write]
#include "bench/results.h"
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "desktop/x11_xvfb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace desktop;

namespace {

struct Edit {
    const char* file;
    const char* figure;
    double goal; // seconds
    std::vector<double> seconds = {};
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Run run = bench::startRun(argc, argv);
    int rounds = 5;
    bool write = false;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--write")) {
            write = true;
        } else {
            std::cerr << "usage: " << argv[0] << " [--rounds N] [--write]\n";
            return 2;
        }
    }
    std::vector<Edit> edits = {
        {"src/mouse.cpp", "save of src/mouse.cpp (s)", 1.5},
        {"src/config.h", "save of src/config.h (s)", 2.0},
    };
    try {
        const std::string copy = GLUT_EVENTS_EDIT_COPY;
        mirror(GLUT_EVENTS_CHECKOUT, copy);
        Program run({.args = {"--watch"},
                     .display = server().name(),
                     .executable = copy + "/tools/run",
                     .ownGroup = true});
        run.linesThrough("display() called...", timeout(milliseconds(300000)));
        for (int round = 0; round < rounds; round++) {
            for (Edit& e : edits) {
                // A comment changed at the end: the compiler's work is the same as for a
                // change in the code.
                std::string path = copy + "/" + e.file, text = readFile(path);
                auto start = Clock::now();
                std::ofstream(path, std::ios::trunc) << text << "// edit " << round << "\n";
                run.linesThrough("== ");
                run.linesThrough("display() called...");
                e.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                std::ofstream(path, std::ios::trunc) << text;
                run.linesThrough("display() called...");
            }
        }
        run.interrupt();
        run.wait();
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }

    char line[128];
    std::string table = "| figure                       | measured |     goal |\n"
                        "|------------------------------|----------|----------|\n";
    bool met = true;
    for (const Edit& e : edits) {
        double m = median(e.seconds);
        met = met && m <= e.goal;
        std::snprintf(line, sizeof line, "| %-28s | %8.2f | %8.2f |\n", e.figure, m, e.goal);
        table += line;
    }
    table += std::string("\n") + (met ? "every goal is met" : "a goal is missed") + "\n";
    const std::string summary =
        std::to_string(rounds) +
        " round(s), from a save to the new program's first display, medians";
    std::printf("glut-events edit loop: %s\n\n%s", summary.c_str(), table.c_str());
    if (write) {
        try {
            bench::writeResults(GLUT_EVENTS_RESULTS_DIR "/edit-loop.md",
                                "The edit loop: from a save to the new program", run,
                                summary + ":\n\n" + table);
        } catch (const std::exception& e) {
            std::cerr << "benchmark failed: " << e.what() << "\n";
            return 1;
        }
    }
    return 0;
}
