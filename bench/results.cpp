// SPDX-License-Identifier: MIT
// The results files of the benchmarks: see results.h.
#include "bench/results.h"

#include "desktop/posix_fd.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <stdexcept>
#include <sys/utsname.h>
#include <unistd.h>

namespace bench {

namespace {

// The value of the first line of `text` that `pattern` matches, its group 1; empty if none.
std::string firstMatch(const std::string& text, const std::regex& pattern)
{
    std::smatch m;
    return std::regex_search(text, m, pattern) ? m[1].str() : "";
}

} // namespace

// Both benchmarks call this before they measure anything, so the load average read here does not
// include their own work.
Run startRun(int argc, char** argv)
{
    Run run;
    // Only the file name is kept, so `build/glut-events-bench --quick` is recorded as
    // `glut-events-bench --quick`.
    run.command = std::filesystem::path(argv[0]).filename().string();
    for (int i = 1; i < argc; i++) {
        run.command += std::string(" ") + argv[i];
    }
    char when[32];
    std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    run.when = when;

    std::string model =
        firstMatch(desktop::readFile("/proc/cpuinfo"), std::regex("model name\\s*: ([^\n]*)"));
    // The optional quote sits outside the group and the group stops at the next quote, so
    // `PRETTY_NAME="Some Linux 1"` gives `Some Linux 1`.
    std::string os =
        firstMatch(desktop::readFile("/etc/os-release"), std::regex("PRETTY_NAME=\"?([^\"\n]*)"));
    std::string load = desktop::readFile("/proc/loadavg");
    utsname system{};
    ::uname(&system);
    // The CPU's parentheses are dropped if no model name was found. Of a load line such as `0.42
    // 0.36 0.30 1/234 567`, only `0.42`, the one-minute average, is kept.
    run.machine = "a machine of " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores" +
                  (model.empty() ? "" : " (" + model + ")") + " with " + os + " and Linux " +
                  system.release + ", load average " + load.substr(0, load.find(' ')) +
                  " at the start";
    return run;
}

void writeResults(const std::string& path, const std::string& title, const Run& run,
                  const std::string& body)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::trunc);
    out << "# " << title << "\n\n"
        << "Written by `" << run.command << "` on " << run.when << ", on " << run.machine
        << ". What it measures, and why: [bench/README.md](../README.md).\n\n"
        << body;
    // Closing flushes the buffer, so the test below also catches a write that fails only then, as
    // well as a failed open; the destructor would drop such an error silently.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    std::cerr << "the figures are in " << path << "\n";
}

} // namespace bench
