// SPDX-License-Identifier: MIT
// A benchmark's results file (bench/results/NAME.md): its table, with when, how and on what
// machine it was measured. The benchmarks write it when given --write, and nothing else does.
#pragma once

#include <string>

namespace bench {

// What a results file says beside the figures, taken when the benchmark starts: its command
// line, the time, and the machine with its load then.
struct Run {
    std::string command;
    std::string when;
    std::string machine;
};

Run startRun(int argc, char** argv);

// Writes the results file at `path`: `title` as its heading, then the run, then `body` (the
// table and the goals), and says where it went.
void writeResults(const std::string& path, const std::string& title, const Run& run,
                  const std::string& body);

} // namespace bench
