// SPDX-License-Identifier: MIT
// Model events as XTest input, and the trace read line by line.
#include "play.h"

namespace model {

void Player::queue(const Event& e)
{
    // For a resize, x and y carry the new width and height, so the pointer stays out of it.
    if (e.kind == Event::Resize) {
        x_.queueResize(w_, e.x, e.y);
        return;
    }
    // Empty until the first move, so the first button or key event places the pointer; a release
    // where the press was adds no move.
    if (!pointer_ || pointer_->x != e.x || pointer_->y != e.y) {
        x_.queuePointer(at_, e.x, e.y);
        pointer_ = trace::Point{e.x, e.y};
    }
    if (e.kind == Event::Press || e.kind == Event::Release) {
        x_.queueButton(e.button, e.kind == Event::Press);
    } else {
        x_.queueTap(e.key);
    }
}

std::function<std::string()> tracedLines(desktop::Program& program, desktop::milliseconds wait)
{
    // Fixed once, so all calls share the time. The returned function refers to `program`, which
    // must outlive it.
    auto deadline = desktop::Clock::now() + wait;
    return [&program, deadline] {
        for (;;) {
            std::string line = program.nextLine(desktop::remaining(deadline));
            if (line != "display() called...") {
                return line;
            }
        }
    };
}

} // namespace model
