// SPDX-License-Identifier: MIT
// Runs the program as a child: stdin from /dev/null, stdout on a pipe (or a file), stderr into
// an unlinked temporary file, so that neither stream can ever block the child.
#include "program_process.h"

#include "wine_prefix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <utility>

namespace desktop {

// Starts the program with its output redirected, then reads that output line by line against
// deadlines. Bytes go from the pipe through fill() into pending_, and the line readers move them
// from there into trace_, which failure messages quote. Reading can also go on until the program
// sleeps waiting for events, as settle() does, or until its output ends. Memory, processor time
// and blocked writes are read from /proc by process number.
Program::Program(Options options)
{
    if (options.executable.empty()) {
        throw std::invalid_argument("no program named to run");
    }
    err_ = unlinkedFile();
    // Local, so that the write end is not kept here after the start: while this process held it
    // open, the pipe would never report its end.
    Fd stdoutFd;
    if (options.stdoutPath.empty()) {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        out_ = Fd(fds[0]);
        stdoutFd = Fd(fds[1]);
    } else {
        stdoutFd = openFile(options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC);
    }

    // DISPLAY is the option's alone: with none, the child has none.
    std::vector<std::string> env = {"DISPLAY="};
    if (options.display) {
        // The bare "DISPLAY=" before it drops the inherited value, and this entry sets the new
        // one: with ":7" the child sees only DISPLAY=:7.
        env.push_back("DISPLAY=" + *options.display);
    }
    env.insert(env.end(), options.env.begin(), options.env.end());

    // The order is wrapper, wine, program, arguments. The process number is that of whatever the
    // first word starts, so the /proc readings are of that process.
    std::vector<std::string> args = options.wrapper;
    // The Windows build runs under Wine, which writes its lines as Windows does: CR LF.
    windows_ = isWindowsProgram(options.executable);
    if (windows_) {
        args.push_back("wine");
    }
    args.push_back(options.executable);
    args.insert(args.end(), options.args.begin(), options.args.end());

    process_ = Process({.argv = args,
                        .env = env,
                        .fds = {{1, stdoutFd.get()}, {2, err_.get()}},
                        .ownGroup = options.ownGroup,
                        .directory = options.directory});
}

bool Program::fill(Clock::time_point deadline)
{
    // False can mean the end, a passed deadline or output sent to a file, which leaves out_ unset;
    // only the end sets eof_, and callers test it to tell.
    if (eof_ || !out_ || !waitReadable(out_.get(), deadline)) {
        return false;
    }
    char buf[65536];
    ssize_t n = ::read(out_.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
        // True means look again, not that bytes came, so callers loop and search pending_ anew.
        return true;
    }
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    pending_.append(buf, static_cast<size_t>(n));
    return true;
}

std::string Program::nextLine(milliseconds wait)
{
    // Fixed once, so a line that arrives in pieces does not get a fresh limit with each piece.
    auto deadline = Clock::now() + wait;
    for (;;) {
        auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            if (windows_) {
                // "ok\r" is returned as "ok"; a line without the CR is an error, and is quoted in
                // the message because it is not in the trace yet.
                if (line.empty() || line.back() != '\r') {
                    throw std::runtime_error(
                        "a line of the Windows build does not end in CR LF: \"" + line +
                        "\"\ntrace so far:\n" + traceText());
                }
                line.pop_back();
            }
            trace_.push_back(line);
            return line;
        }
        if (!fill(deadline)) {
            throw std::runtime_error(
                std::string(eof_ ? "standard output closed" : "timed out") +
                " waiting for a trace line" +
                (pending_.empty() ? "" : "; unterminated text: \"" + pending_ + "\"") +
                "\ntrace so far:\n" + traceText() + "standard error:\n" + errors());
        }
    }
}

std::string Program::nextLineBy(Clock::time_point deadline, const std::string& context)
{
    try {
        // A passed deadline leaves a wait of zero, yet a line already in pending_ is still
        // returned, since nextLine() looks there before it waits.
        return nextLine(remaining(deadline));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(context + ": " + e.what());
    }
}

std::vector<std::string> Program::linesUntil(const std::string& line, milliseconds wait)
{
    auto deadline = Clock::now() + wait;
    std::vector<std::string> before;
    for (;;) {
        std::string next = nextLineBy(deadline, "while waiting for \"" + line + "\"");
        // The whole line must match. It is taken from the output but left out of the result,
        // unlike in linesThrough(), which returns its last line too.
        if (next == line) {
            return before;
        }
        before.push_back(next);
    }
}

std::vector<std::string> Program::linesThrough(const std::string& prefix, milliseconds wait)
{
    auto deadline = Clock::now() + wait;
    std::vector<std::string> lines;
    do {
        lines.push_back(nextLineBy(deadline, "while waiting for a line \"" + prefix + "...\""));
    } while (lines.back().rfind(prefix, 0) != 0);
    return lines;
}

std::vector<std::string> Program::traced(size_t n, milliseconds wait)
{
    auto deadline = Clock::now() + wait;
    std::vector<std::string> lines;
    while (lines.size() < n) {
        std::string line = nextLineBy(deadline, "after " + std::to_string(lines.size()) + " of " +
                                                    std::to_string(n) + " traced lines");
        // Redraws do not count towards n, as their number can vary: with n = 2, a redraw, "a", a
        // redraw and "b" give "a" and "b". They still appear in the trace.
        if (line != "display() called...") {
            lines.push_back(line);
        }
    }
    return lines;
}

namespace {

long statusField(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string key; status >> key;) {
        // From "VmRSS:   5120 kB" this takes 5120. An ended process has no such line, which leads
        // to the throw below.
        if (key == name + ":") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 20, '\n');
    }
    throw std::runtime_error("no " + name + " for the program");
}

} // namespace

long Program::residentKiB() const
{
    return statusField(process_.pid(), "VmRSS");
}

long Program::peakResidentKiB() const
{
    return statusField(process_.pid(), "VmHWM");
}

std::chrono::microseconds Program::cpuTime() const
{
    // Fields 14 and 15 of /proc/PID/stat, after the parenthesised command name.
    std::ifstream in("/proc/" + std::to_string(process_.pid()) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may itself hold spaces and brackets, so the last bracket is the one to
    // count from; two characters on, field 3 begins.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; i++) {
        rest >> field;
    }
    long user = 0, system = 0;
    rest >> user >> system;
    // Clock ticks to microseconds: 150 user and 50 system ticks at 100 a second give 2000000.
    return std::chrono::microseconds((user + system) * 1000000 / ::sysconf(_SC_CLK_TCK));
}

bool Program::blockedWritingStdout() const
{
    // The system call it sleeps in, with its arguments: write is 1 on x86-64, fd 1 is 0x1.
    std::ifstream syscall("/proc/" + std::to_string(process_.pid()) + "/syscall");
    std::string number, fd;
    syscall >> number >> fd;
    // The kernel gives the number in decimal and the arguments in hex. A process that is not
    // blocked shows "running" instead, and an unreadable entry leaves both strings empty; either
    // way the answer is false.
    return number == std::to_string(SYS_write) && fd == "0x1";
}

std::vector<std::string> Program::settle(milliseconds wait)
{
    auto deadline = Clock::now() + wait;
    // freeglut sleeps in select(), and only there: Xlib and Mesa wait for the server in poll().
    // The C library makes select() of pselect6 where that is the system call.
    std::vector<std::string> sleeping = {std::to_string(SYS_pselect6)};
#ifdef SYS_select
    sleeping.push_back(std::to_string(SYS_select));
#endif
    for (;;) {
        // What it wrote so far is taken: a program that writes much is not left waiting on a
        // full pipe, where it would never come to sleep.
        while (fill(Clock::now())) {
        }
        std::ifstream syscall("/proc/" + std::to_string(process_.pid()) + "/syscall");
        std::string number;
        // A busy program shows "running" here and is looked at again. A Windows program is not
        // judged by its sleep: one emptying of the pipe is all it gets.
        syscall >> number;
        // An ended program writes nothing more either.
        if (windows_ || !syscall ||
            std::find(sleeping.begin(), sleeping.end(), number) != sleeping.end() ||
            !process_.running()) {
            break;
        }
        // Tested after the sleep check, so even a wait of zero gets one look.
        if (Clock::now() > deadline) {
            throw std::runtime_error("the program did not settle in time\ntrace so far:\n" +
                                     traceText());
        }
        ::sched_yield();
    }
    // Asleep, it has written every line it will write before the next event.
    return linesReady();
}

std::vector<std::string> Program::linesReady()
{
    std::vector<std::string> lines;
    // fill() may bring only part of a line, so the newline is searched for again. With one there,
    // nextLine() has no need to wait.
    while (pending_.find('\n') != std::string::npos || fill(Clock::now())) {
        if (pending_.find('\n') != std::string::npos) {
            lines.push_back(nextLine());
        }
    }
    // Only at the end does text without a newline count as a line: "a\nb" gives "a" now, and "b"
    // once the output has closed. It skips the CR LF check.
    if (eof_ && !pending_.empty()) {
        lines.push_back(std::exchange(pending_, {}));
        trace_.push_back(lines.back());
    }
    return lines;
}

std::optional<std::string> Program::nextLineOrEnd(Clock::time_point deadline)
{
    while (pending_.find('\n') == std::string::npos && !eof_) {
        // A false from fill() at the end of output is no failure: the loop stops and what is left
        // is handed out below.
        if (!fill(deadline) && !eof_) {
            throw std::runtime_error("timed out waiting for a trace line\ntrace so far:\n" +
                                     traceText() + "standard error:\n" + errors());
        }
    }
    if (pending_.find('\n') != std::string::npos) {
        return nextLine();
    }
    if (pending_.empty()) {
        return std::nullopt;
    }
    trace_.push_back(std::exchange(pending_, {}));
    return trace_.back();
}

std::vector<std::string> Program::linesUntilSettled(const std::string& line, milliseconds wait)
{
    auto deadline = Clock::now() + wait;
    std::vector<std::string> lines = linesUntil(line, wait);
    // Both steps share one limit: if the line took 4 of 10 seconds, settling has 6.
    std::vector<std::string> owed = settle(remaining(deadline));
    lines.insert(lines.end(), owed.begin(), owed.end());
    return lines;
}

bool Program::atEnd(milliseconds wait)
{
    auto deadline = Clock::now() + wait;
    // Stops at the first byte, which proves that this is not the end, and leaves it in pending_
    // for the next reader.
    while (pending_.empty() && fill(deadline)) {
    }
    return eof_ && pending_.empty();
}

ExitStatus Program::wait(milliseconds wait)
{
    // No output is read during this wait, so a program with more to write than the pipe holds must
    // have its lines read first.
    std::optional<ExitStatus> status = process_.wait(wait);
    if (!status) {
        throw std::runtime_error("the program did not end in time\ntrace so far:\n" + traceText());
    }
    return *status;
}

bool Program::running()
{
    return process_.running();
}

std::string Program::errors() const
{
    return readAll(err_.get());
}

std::string Program::traceText() const
{
    std::string text;
    // Holds only lines already taken; text still in pending_ is not shown.
    for (const auto& l : trace_) {
        text += "  " + l + "\n";
    }
    return text;
}

std::vector<std::string> withoutRedraws(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    // Drops the same exact line that traced() skips, but from lines already collected, such as
    // those settle() returns.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
                 [](const std::string& l) { return l != "display() called..."; });
    return kept;
}

} // namespace desktop
