// SPDX-License-Identifier: MIT
// The calls layer's channel (calls/channel.h), read from the standard output of a program run
// with a mark of this run's: the program's own lines, told apart from the calls layer's, which
// say what the toolkit called and when each pass of its loop ended.
#pragma once

#include "program_process.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// A new mark for one run, which no program writes by chance; and the environment entry that
// hands it to the program.
std::string newMark();
std::string markEnvironment(const std::string& mark);

// One line of the program's standard output, read.
struct Output {
    enum Kind { Line, Hello, Call, Seen, Pass, Registered, Unregistered } kind = Line;
    // Line: the program's own; Call, Seen: the call ("mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 1,
    // 2)"); Registered, Unregistered: the callback's name ("mouseWheel"); else empty.
    std::string text = {};
    // A call of either kind, to a callback of this name.
    bool calls(const std::string& name) const;
};

// Reads a program's standard output through its Program, the calls layer's lines apart.
class CallsReader {
  public:
    CallsReader(Program& program, std::string mark);

    // The next line; nullopt once the output has ended; throws if none comes by the deadline.
    std::optional<Output> next(Clock::time_point deadline);
    // Every line that has come so far, without waiting.
    std::vector<Output> available();
    // True once the output has ended and every line of it has been taken.
    bool atEnd();
    // Program::settle(), then every line that came meanwhile.
    std::vector<Output> settle(milliseconds wait = timeout());

  private:
    void take(const std::string& raw);

    Program& program_;
    std::string mark_;
    // The start of a line of the program's own that a line of the calls layer cut in two.
    std::string unfinished_;
    std::deque<Output> read_;
    bool ended_ = false;
};

} // namespace desktop
