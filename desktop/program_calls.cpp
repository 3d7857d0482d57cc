// SPDX-License-Identifier: MIT
// The calls layer's lines told apart from the program's by the mark, and read back.
#include "program_calls.h"

#include "calls/channel.h"

#include <iomanip>
#include <random>
#include <sstream>
#include <stdexcept>

namespace desktop {

// Splits one output stream into the program's own lines and the calls layer's, which carry a
// random mark handed over in the environment. Raw lines from Program pass through take(), which
// queues them in read_ in order, and the public readers empty that queue. Text cut off by a marked
// line waits in unfinished_ until its rest or the end comes.
std::string newMark()
{
    std::random_device random;
    std::ostringstream mark;
    mark << "glut-events-calls-" << std::hex << std::setfill('0');
    for (int i = 0; i < 4; i++) {
        // Each draw fills eight hex digits, padded with zeros, so the four give a mark of fixed
        // length.
        mark << std::setw(8) << random();
    }
    mark << " ";
    return mark.str();
}

std::string markEnvironment(const std::string& mark)
{
    return std::string(calls::MARK_VARIABLE) + "=" + mark;
}

bool Output::calls(const std::string& name) const
{
    if (kind != Call && kind != Seen) {
        return false;
    }
    // The bracket must follow the name directly: "mouse" matches "mouse(1, 2)" but not
    // "mouseWheel(1)". The size test keeps text[name.size()] inside the string.
    return text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
           text[name.size()] == '(';
}

CallsReader::CallsReader(Program& program, std::string mark)
    : program_(program), mark_(std::move(mark))
{
}

void CallsReader::take(const std::string& raw)
{
    // Held text goes in front of the new line: "ab" + mark + a call, then "cd", queues the call
    // first and "abcd" after it. Several marked lines in a row keep "ab" held.
    std::string line = std::exchange(unfinished_, {}) + raw;
    size_t at = line.find(mark_);
    if (at == std::string::npos) {
        read_.push_back({Output::Line, line});
        return;
    }
    // What the program wrote before the mark, with no newline yet, goes on after the line.
    unfinished_ = line.substr(0, at);
    std::string said = line.substr(at + mark_.size());
    std::string word = said.substr(0, said.find(' '));
    // A word with nothing after it leaves the text empty.
    std::string rest = word.size() < said.size() ? said.substr(word.size() + 1) : "";
    const std::pair<const char*, Output::Kind> kinds[] = {
        {calls::HELLO, Output::Hello},
        {calls::CALL, Output::Call},
        {calls::SEEN, Output::Seen},
        {calls::PASS, Output::Pass},
        {calls::REGISTERED, Output::Registered},
        {calls::UNREGISTERED, Output::Unregistered}};
    for (const auto& [name, kind] : kinds) {
        if (word == name) {
            read_.push_back({kind, rest});
            return;
        }
    }
    throw std::runtime_error("the calls layer wrote a line that this tool cannot read: \"" + said +
                             "\"");
}

std::optional<Output> CallsReader::next(Clock::time_point deadline)
{
    while (read_.empty() && !ended_) {
        std::optional<std::string> raw = program_.nextLineOrEnd(deadline);
        if (raw) {
            take(*raw);
        } else {
            ended_ = true;
            // No newline will come now to complete the held text, so it becomes the last line.
            if (!unfinished_.empty()) {
                read_.push_back({Output::Line, std::exchange(unfinished_, {})});
            }
        }
    }
    if (read_.empty()) {
        return std::nullopt;
    }
    Output out = std::move(read_.front());
    read_.pop_front();
    return out;
}

std::vector<Output> CallsReader::available()
{
    for (const std::string& raw : program_.linesReady()) {
        take(raw);
    }
    // Held text is not handed out here; it waits for its rest, or for next() or atEnd() to meet
    // the end.
    std::vector<Output> out(read_.begin(), read_.end());
    read_.clear();
    return out;
}

bool CallsReader::atEnd()
{
    for (const std::string& raw : program_.linesReady()) {
        take(raw);
    }
    // The end is looked for only once the queue is empty. Held text released here makes the answer
    // false until it has been taken.
    if (read_.empty() && !ended_ && program_.atEnd(milliseconds(0))) {
        ended_ = true;
        if (!unfinished_.empty()) {
            read_.push_back({Output::Line, std::exchange(unfinished_, {})});
        }
    }
    return ended_ && read_.empty();
}

std::vector<Output> CallsReader::settle(milliseconds wait)
{
    for (const std::string& raw : program_.settle(wait)) {
        take(raw);
    }
    return available();
}

} // namespace desktop
