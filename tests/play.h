// SPDX-License-Identifier: MIT
// Model events sent to the program as real input, and its trace read for the expected lines.
#pragma once

#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "model.h"

#include <functional>
#include <optional>
#include <string>

namespace model {

// Queues events for the program's window without waiting: a button or key through XTest, with
// the pointer moved to the event's point first where it is elsewhere, or a resize.
class Player {
  public:
    Player(desktop::XClient& x, desktop::Window w) : x_(x), w_(w), at_(x.geometry(w)) {}
    void queue(const Event& e);

  private:
    desktop::XClient& x_;
    desktop::Window w_;
    desktop::Geometry at_; // the client area; the window is never moved
    std::optional<trace::Point> pointer_;
};

// The program's lines other than redraws, one per call, all by one deadline; a call past the
// deadline throws.
std::function<std::string()> tracedLines(desktop::Program& program,
                                         desktop::milliseconds wait = desktop::timeout());

} // namespace model
