// SPDX-License-Identifier: MIT
// The replay tool, run as a user runs it: a script with every command gives the expected
// annotated trace and a PNG that shows the dots; a malformed script is refused before
// anything runs.
#include "desktop/desktop_session.h"
#include "desktop/posix_process.h"
#include "desktop/program_process.h"
#include "desktop/wine_prefix.h"
#include "program_probes.h"
#include "tools/replay/png.h"
#include "trace/call_lines.h"
#include "trace/picture.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace desktop;
using namespace trace;
using namespace probes;
using Lines = std::vector<std::string>;

namespace {

// Runs the replay tool on a script, in `directory` (where its shots go) if one is given; it
// starts its own X server.
struct Replay {
    explicit Replay(const std::string& script, Lines options = {},
                    const std::string& directory = "")
        : process({.args = withScript(std::move(options), script),
                   .executable = GLUT_EVENTS_REPLAY,
                   .directory = directory})
    {
        while (!process.atEnd()) {
            lines.push_back(process.nextLine());
        }
        status = process.wait();
    }
    static Lines withScript(Lines options, const std::string& script)
    {
        options.push_back(script);
        return options;
    }
    Program process;
    Lines lines;
    ExitStatus status;
};

const std::string redraw = "display() called...";

// The lines shown under "# start", and those from the script's first event on. The start may
// hold one redraw or two: the window's first frame, and its exposure when the program handles
// that in a pass of its own. Both come before the tool plays anything, and it shows them there.
std::pair<Lines, Lines> startAndRest(const Lines& lines)
{
    auto first = std::find_if(lines.begin() + (lines.empty() ? 0 : 1), lines.end(),
                              [](const std::string& l) { return l.rfind("# ", 0) == 0; });
    return {Lines(lines.begin(), first), Lines(first, lines.end())};
}

testing::AssertionResult startsAsTheProgramStarts(const Lines& start)
{
    Lines one = {"# start", "reshape() called...", redraw}, two = one;
    two.push_back(redraw);
    if (start == one || start == two) {
        return testing::AssertionSuccess();
    }
    std::string text;
    for (const auto& l : start) {
        text += "\n  \"" + l + "\"";
    }
    return testing::AssertionFailure() << "the start shows, instead of a reshape and one or two "
                                          "redraws:"
                                       << text;
}

} // namespace

TEST(Replay, EveryCommandShowsTheTraceItCaused)
{
    ScratchDirectory dir;
    const std::string shot = "three.png";
    std::string script = dir.file("all.txt", "# every command\n"
                                             "click 40 250\n"
                                             "press left 100 60\n"
                                             "release left 100 60\n"
                                             "click 160 200\n"
                                             "shot three.png\n"
                                             "mclick 10 10\n"
                                             "wheel down\n"
                                             "key Down\n"
                                             "key F5\n"
                                             "type Hi!\n"
                                             "resize 200 100\n"
                                             "rclick 5 5\n"
                                             "\n"
                                             "  click 20 30\n"
                                             "press 2 1 1\n"
                                             "release middle 1 1\n"
                                             "key Escape\n");
    Replay replay(script, {}, dir.path());
    EXPECT_TRUE(replay.status.exited && replay.status.code == 0) << replay.status.describe() << "\n"
                                                                 << replay.process.errors();

    // Every button event is answered by exactly one redraw: they are awaited one by one. The
    // wheel's release is not (a compositor sends nothing for it), so its redraw may come late,
    // with a later command's lines; from there on redraws are not counted.
    auto [start, events] = startAndRest(replay.lines);
    EXPECT_TRUE(startsAsTheProgramStarts(start));
    const Lines expected = {"# click 40 250", "40 250 -> 40 50", redraw, redraw,
                            "# press left 100 60", "100 60 -> 100 240", redraw,
                            "# release left 100 60", redraw, "# click 160 200",
                            "160 200 -> 160 100", redraw, redraw, "# shot " + shot,
                            "# wrote " + shot + " (300 x 300)", "# mclick 10 10", redraw, redraw,
                            // The press's redraw, awaited.
                            "# wheel down", redraw};
    ASSERT_GE(events.size(), expected.size());
    EXPECT_EQ(Lines(events.begin(), events.begin() + static_cast<long>(expected.size())), expected);
    Lines rest =
        withoutRedraws(Lines(events.begin() + static_cast<long>(expected.size()), events.end()));
    EXPECT_EQ(rest, (Lines{"# key Down", "10 10 ", "down key pressed", "# key F5", "10 10 ",
                           // Shift for the capital and for "!", as at a keyboard.
                           "# type Hi!", "10 10 ", "10 10 ", "# resize 200 100",
                           "reshape() called...", "# rclick 5 5", "# click 20 30", "20 30 -> 20 70",
                           "# press 2 1 1", "# release middle 1 1", "# key Escape",
                           "escape pressed", "# the program ended with exit status 0"}));

    Image picture = replay::readPng(dir.path() + "/" + shot);
    EXPECT_EQ(sceneProblems(picture, {{40, 50}, {100, 240}, {160, 100}}), "");
}

// The calls are lines added, never the program's lines changed: with them taken away, the same
// session gives what the plain program writes, byte for byte from its first event on. The wheel
// is given as its button pressed and released apart: the redraw of a notch's release is not
// awaited, and may come late.
TEST(Replay, WithItsCallsTakenAwayTheTraceIsThePlainProgramsByteForByte)
{
    ScratchDirectory dir;
    std::string script = dir.file("session.txt", "click 40 250\n"
                                                 "click 100 60\n"
                                                 "press left 160 200\n"
                                                 "press right 160 200\n"
                                                 "release left 160 200\n"
                                                 "release right 160 200\n"
                                                 "click 220 70\n"
                                                 "mclick 10 10\n"
                                                 "press 5 5 5\n"
                                                 "release 5 5 5\n"
                                                 "press 8 5 5\n"
                                                 "release 8 5 5\n"
                                                 "key Down\n"
                                                 "key F5\n"
                                                 "key Control_R\n"
                                                 "type Hi! '\\\n"
                                                 "key Escape\n");
    Replay plain(script);
    Replay calls(script, {"--calls"});
    EXPECT_TRUE(plain.status.exited && plain.status.code == 0) << plain.process.errors();
    EXPECT_TRUE(calls.status.exited && calls.status.code == 0) << calls.process.errors();
    EXPECT_GT(calls.lines.size(), plain.lines.size() + 30);
    auto [plainStart, plainEvents] = startAndRest(plain.lines);
    auto [callsStart, callsEvents] = startAndRest(withoutCalls(calls.lines));
    EXPECT_TRUE(startsAsTheProgramStarts(plainStart));
    EXPECT_TRUE(startsAsTheProgramStarts(callsStart));
    EXPECT_EQ(callsEvents, plainEvents);
}

struct Malformed {
    const char* name;
    std::string line;
    // How the error shows the line, where that is not as written: control characters escaped.
    std::string shown = line;
};

class BadScript : public testing::TestWithParam<Malformed> {};

TEST_P(BadScript, IsRefusedWithItsLineNumberAndNothingRuns)
{
    ScratchDirectory dir;
    std::string script = dir.file("bad.txt", std::string("click 10 10\n# fine so far\n") +
                                                 GetParam().line + "\nkey Escape\n");
    Program replay({.args = {script}, .executable = GLUT_EVENTS_REPLAY});
    ExitStatus status = replay.wait();
    EXPECT_TRUE(status.exited && status.code == 2) << status.describe();
    EXPECT_TRUE(replay.atEnd());
    EXPECT_TRUE(replay.trace().empty()) << replay.traceText();
    EXPECT_EQ(replay.errors().rfind(script + ":3: expected ", 0), 0u) << replay.errors();
    EXPECT_NE(replay.errors().find(", found \"" + GetParam().shown + "\"\n"), std::string::npos)
        << replay.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Replay, BadScript,
    testing::Values(
        Malformed{"UnknownCommand", "jump 1 2"}, Malformed{"MissingCoordinate", "click 10"},
        Malformed{"NegativeCoordinate", "click -1 5"}, Malformed{"NotANumber", "rclick ten 5"},
        Malformed{"UnknownButton", "press thumb 1 1"}, Malformed{"UnknownKey", "key NoSuchKey"},
        Malformed{"WheelSideways", "wheel left"}, Malformed{"ZeroSize", "resize 0 10"},
        Malformed{"ShotNotPng", "shot picture.jpg"}, Malformed{"EmptyType", "type"},
        Malformed{"MoveWithoutY", "move 10"},
        // What X allows: positions to 32767, window sides to 16384.
        Malformed{"PositionBeyondX", "click 32768 5"}, Malformed{"SizeBeyondX", "resize 16385 10"},
        // A shot is a plain file name in the folder the tool writes in.
        Malformed{"ShotInAnotherFolder", "shot ../tour.png"},
        Malformed{"ShotAnywhere", "shot /tmp/tour.png"},
        Malformed{"ShotWithANul", std::string("shot a\0.png", 11), "shot a\\x00.png"},
        Malformed{"EscapeSequence", "jump\x1b[31m 1 2", "jump\\x1b[31m 1 2"},
        Malformed{"CarriageReturnInside", "click 1\r2", "click 1\\r2"}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// A path that is no file of lines (a directory, a device, a file larger than any script) is
// refused in one sentence that names it, before anything starts.
class NoScript : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(NoScript, IsRefusedInOneSentenceAndNothingRuns)
{
    ScratchDirectory dir;
    auto [name, why] = GetParam();
    std::string path = name == "large" ? dir.file("large.txt", std::string((1 << 20) + 1, '#'))
                       : name == "directory" ? dir.path()
                                             : name;
    Program replay({.args = {path}, .executable = GLUT_EVENTS_REPLAY});
    ExitStatus status = replay.wait();
    EXPECT_TRUE(status.exited && status.code == 2) << status.describe();
    EXPECT_TRUE(replay.atEnd() && replay.trace().empty()) << replay.traceText();
    EXPECT_EQ(replay.errors(), path + ": " + why + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Replay, NoScript,
    testing::Values(std::pair<std::string, std::string>{"directory",
                                                        "this is a directory, not a file of lines"},
                    std::pair<std::string, std::string>{
                        "/dev/null", "this is a device or a socket, not a file of lines"},
                    std::pair<std::string, std::string>{
                        "large", "it is larger than 1 MiB, more than any script of events needs"},
                    std::pair<std::string, std::string>{
                        "/nonexistent/script.txt", "cannot read it: No such file or directory"}),
    [](const testing::TestParamInfo<NoScript::ParamType>& info) {
        return std::string(info.index == 0   ? "Directory"
                           : info.index == 1 ? "Device"
                           : info.index == 2 ? "Large"
                                             : "Missing");
    });

// --diff, which tools/run --watch shows each save's change with: event by event, each changed
// line where it changed, a run of redraws that is only longer or shorter no change.
struct Change {
    const char* name;
    Lines before, after;
    Lines shown; // the changed events, marked; the summary line follows
    std::string summary;
};

class Diff : public testing::TestWithParam<Change> {};

TEST_P(Diff, SaysWhatChangedEventByEvent)
{
    ScratchDirectory dir;
    auto text = [](const Lines& lines) {
        std::string all;
        for (const std::string& l : lines) {
            all += l + "\n";
        }
        return all;
    };
    // The script's place, last, is the second trace's.
    Replay diff(dir.file("after.txt", text(GetParam().after)),
                {"--diff", dir.file("before.txt", text(GetParam().before))});
    Lines expected = GetParam().shown;
    expected.push_back(GetParam().summary);
    EXPECT_EQ(diff.lines, expected);
    EXPECT_EQ(diff.status.describe(), GetParam().shown.empty() ? "exit status 0" : "exit status 1")
        << diff.process.errors();
}

const Lines start = {"# start", "reshape() called...", redraw};

Lines with(Lines lines, const Lines& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Replay, Diff,
    testing::Values(
        Change{
            "APrintfBetweenTwoRedraws",
            with(start, {"# click 40 250", "40 250 -> 40 50", redraw, redraw}),
            with(start, {"# click 40 250", "40 250 -> 40 50", redraw, "drawn", redraw, "drawn"}),
            {"# click 40 250", " 40 250 -> 40 50", " " + redraw, "+drawn", " " + redraw, "+drawn"},
            "1 of 2 events changed; the first is `click 40 250`"},
        Change{"RedrawsMergedOtherwise",
               with(start,
                    {"# click 40 250", "40 250 -> 40 50", redraw, redraw, "# key Up", "150 150 "}),
               with(start,
                    {redraw, "# click 40 250", "40 250 -> 40 50", redraw, "# key Up", "150 150 "}),
               {},
               "the trace is the same"},
        Change{"ALineWrittenOtherwise",
               with(start, {"# click 40 250", "40 250 -> 40 50", redraw, redraw}),
               with(start, {"# click 40 250", "40 250 => 40 50", redraw}),
               {"# click 40 250", "-40 250 -> 40 50", "+40 250 => 40 50", " " + redraw},
               "1 of 2 events changed; the first is `click 40 250`"},
        Change{"CallsShownARedrawAdded",
               {"# start", "reshape(300, 300)", "reshape() called...", "display()", redraw,
                "# key Up", "special(GLUT_KEY_UP, 150, 150)", "150 150 "},
               {"# start", "reshape(300, 300)", "reshape() called...", "display()", redraw,
                "# key Up", "special(GLUT_KEY_UP, 150, 150)", "150 150 ", "display()", redraw},
               {"# key Up", " special(GLUT_KEY_UP, 150, 150)", " 150 150 ", "+display()",
                "+" + redraw},
               "1 of 2 events changed; the first is `key Up`"},
        Change{"TheProgramEndsSooner",
               with(start, {"# type q", "# key Up", "150 150 ", "# key Escape", "escape pressed",
                            "# the program ended with exit status 0"}),
               with(start, {"# type q", "# the program ended with exit status 0",
                            "# the program has ended; the rest of the script is not played"}),
               {"# type q", "+# the program ended with exit status 0",
                "+# the program has ended; the rest of the script is not played", "-# key Up",
                "-150 150 ", "-# key Escape", "-escape pressed",
                "-# the program ended with exit status 0"},
               "3 of 4 events changed; the first is `type q`"}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(Replay, AProgramThatDiesEarlyIsReportedWithItsStatus)
{
    ScratchDirectory dir;
    std::string script = dir.file("one.txt", "click 10 10\n");
    Program replay({.args = {"--program", "/bin/false", script}, .executable = GLUT_EVENTS_REPLAY});
    ExitStatus status = replay.wait();
    EXPECT_TRUE(status.exited && status.code == 1) << status.describe();
    EXPECT_NE(replay.errors().find("exit status 1"), std::string::npos) << replay.errors();
}

// A program whose mouse asks for no redraw, as a learner's change may leave it, plays to the
// end on the tool's own bare server: the tool waits for each event to be handled, not drawn.
TEST(Replay, AProgramThatDrawsNothingOnAClickPlaysToTheEnd)
{
    ScratchDirectory dir;
    Replay replay(dir.file("quiet.txt", "click 40 250\n"
                                        "press right 100 60\n"
                                        "release right 100 60\n"
                                        "key Up\n"
                                        "key Escape\n"),
                  {"--program", GLUT_EVENTS_QUIET_MOUSE});
    EXPECT_TRUE(replay.status.exited && replay.status.code == 0) << replay.status.describe() << "\n"
                                                                 << replay.process.errors();
    auto [start, events] = startAndRest(replay.lines);
    EXPECT_TRUE(startsAsTheProgramStarts(start));
    EXPECT_EQ(events,
              (Lines{"# click 40 250", "button 0 down 40 250", "button 0 up 40 250",
                     "# press right 100 60", "button 2 down 100 60", "# release right 100 60",
                     "button 2 up 100 60", "# key Up", "100 60 ", "up key pressed", "# key Escape",
                     "escape pressed", "# the program ended with exit status 0"}));
}

// A script saved by an editor that ends its lines in CR LF and starts with a byte order mark is
// read as that editor shows it.
TEST(Replay, LinesEndingInCrLfAfterAByteOrderMarkAreReadAsAnEditorShowsThem)
{
    ScratchDirectory dir;
    Replay replay(dir.file("windows.txt", "\xEF\xBB\xBF# saved on Windows\r\n"
                                          "click 10 20\r\n"
                                          "type hi\r\n"
                                          "key Escape\r\n"));
    EXPECT_TRUE(replay.status.exited && replay.status.code == 0) << replay.process.errors();
    auto [start, events] = startAndRest(replay.lines);
    EXPECT_EQ(withoutRedraws(events),
              (Lines{"# click 10 20", "10 20 -> 10 280", "# type hi", "# key Escape",
                     "escape pressed", "# the program ended with exit status 0"}));
}

// A click that only the running program can tell is outside its window: refused with the
// script's file and line before anything of it is sent, and nothing after it is played.
TEST(Replay, AClickOutsideTheWindowIsRefusedWithItsLine)
{
    ScratchDirectory dir;
    std::string script = dir.file("outside.txt", "click 10 10\n"
                                                 "resize 200 100\n"
                                                 "\n"
                                                 "click 250 20\n"
                                                 "key Escape\n");
    Program replay({.args = {script}, .executable = GLUT_EVENTS_REPLAY});
    ExitStatus status = replay.wait();
    EXPECT_TRUE(status.exited && status.code == 2) << status.describe();
    EXPECT_EQ(replay.errors(),
              script + ":4: `click 250 20` is outside the window, which is 200 x 100\n");
    Lines lines;
    while (!replay.atEnd()) {
        lines.push_back(replay.nextLine());
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "# resize 200 100"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "# click 250 20"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "# key Escape"), lines.end());
}

// A callback that writes more than the pipe holds, on each press: the tool reads while it
// waits, and the program comes to rest; every line is there, in order.
TEST(Replay, AProgramThatWritesMoreThanAPipeHoldsPlaysToTheEnd)
{
    ScratchDirectory dir;
    Replay replay(dir.file("loud.txt", "click 10 10\nclick 20 20\nkey Escape\n"),
                  {"--program", GLUT_EVENTS_LOUD_MOUSE});
    EXPECT_TRUE(replay.status.exited && replay.status.code == 0) << replay.process.errors();
    auto second = std::find(replay.lines.begin(), replay.lines.end(), "# click 20 20");
    ASSERT_NE(second, replay.lines.end());
    EXPECT_EQ(*(second + 1), "line 0 " + std::string(60, '-'));
    EXPECT_EQ(*(second + 2000), "line 1999 " + std::string(60, '-'));
    EXPECT_EQ(*(second + 2001), "20 20 -> 20 280");
}

// Command lines that name no script, two, or options that do not go together: the usage, and
// nothing runs.
class BadCommandLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, IsRefusedWithTheUsage)
{
    Program replay({.args = GetParam(), .executable = GLUT_EVENTS_REPLAY});
    ExitStatus status = replay.wait();
    EXPECT_TRUE(status.exited && status.code == 2) << status.describe();
    EXPECT_NE(replay.errors().find("usage: "), std::string::npos) << replay.errors();
    EXPECT_TRUE(replay.atEnd() && replay.trace().empty()) << replay.traceText();
}

INSTANTIATE_TEST_SUITE_P(
    Replay, BadCommandLine,
    testing::Values(std::vector<std::string>{},
                    std::vector<std::string>{GLUT_EVENTS_TOUR, GLUT_EVENTS_TOUR},
                    std::vector<std::string>{"--speed", GLUT_EVENTS_TOUR},
                    std::vector<std::string>{GLUT_EVENTS_TOUR, "--program"},
                    std::vector<std::string>{"--display", ":9", "--desktop", "kde",
                                             GLUT_EVENTS_TOUR},
                    std::vector<std::string>{"--desktop", "windows", GLUT_EVENTS_TOUR}));

// Whether a process runs the executable at `path`.
bool anyRuns(const std::string& path)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path() / "exe", ignored) == path) {
            return true;
        }
    }
    return false;
}

// `glut-events-replay SCRIPT | head -1`: once nobody reads, the tool ends, and what it
// started ends with it.
TEST(Replay, AReaderThatStopsReadingEndsItAndNothingItStartedIsLeft)
{
    ScratchDirectory dir;
    // A copy of the program of this test's own, to know its process by its path.
    std::string program = dir.path() + "/glut-events";
    std::filesystem::copy_file(GLUT_EVENTS_PROGRAM, program);
    std::string keys;
    for (int i = 0; i < 200; i++) {
        keys += "key Up\n";
    }
    std::string script = dir.file("keys.txt", keys);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Fd in(ends[0]), out(ends[1]);
    Process tool(
        {.argv = {GLUT_EVENTS_REPLAY, "--program", program, script}, .fds = {{1, out.get()}}});
    out.reset();
    char first = 0;
    ASSERT_TRUE(waitReadable(in.get(), Clock::now() + timeout()));
    ASSERT_EQ(::read(in.get(), &first, 1), 1);
    in.reset();

    std::optional<ExitStatus> status = tool.wait(timeout());
    ASSERT_TRUE(status) << "the replay tool did not end when its output was closed";
    EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
    EXPECT_FALSE(anyRuns(program)) << "the program outlived the replay tool";
}

// Ctrl+C or a SIGTERM, to the tool alone: it stops the program and its X server, which lead
// process groups of their own, before it ends, and ends as killed by it would.
class Stopped : public testing::TestWithParam<int> {};

TEST_P(Stopped, TheToolStopsWhatItStartedBeforeItEnds)
{
    ScratchDirectory dir;
    std::string keys;
    for (int i = 0; i < 200; i++) {
        keys += "key Up\n";
    }
    Program tool({.args = {dir.file("keys.txt", keys)}, .executable = GLUT_EVENTS_REPLAY});
    tool.linesUntil("# key Up");
    std::string pid = std::to_string(tool.pid());
    std::istringstream listed(readFile("/proc/" + pid + "/task/" + pid + "/children"));
    std::vector<pid_t> children{std::istream_iterator<pid_t>(listed), {}};
    ASSERT_EQ(children.size(), 2u) << "the program and its X server";

    ::kill(tool.pid(), GetParam());
    ExitStatus status = tool.wait();
    EXPECT_TRUE(status.exited && status.code == 128 + GetParam()) << status.describe();
    for (pid_t child : children) {
        EXPECT_EQ(::kill(child, 0), -1) << "process " << child << " outlived the tool";
    }
}

INSTANTIATE_TEST_SUITE_P(Replay, Stopped, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT ? "CtrlC" : "Term";
                         });

struct DesktopCase {
    const char* name;
    Kind kind;
    std::vector<std::string> args;
};

class ReplayOn : public testing::TestWithParam<DesktopCase> {};

// The same script on every desktop, and the Windows build: the same calls, whatever each
// desktop adds in redraws. Caps_Lock reaches no callback: the tool plays on past it.
TEST_P(ReplayOn, EveryDesktopPlaysTheScriptWithTheSameCalls)
{
    if (std::string(GetParam().name).rfind("Windows", 0) == 0 && !desktop::wineInstalled()) {
        GTEST_SKIP() << desktop::noWine;
    }
    ScratchDirectory dir;
    std::string script = dir.file("few.txt", "click 10 20\n"
                                             "wheel up\n"
                                             "key Up\n"
                                             "key Caps_Lock\n"
                                             "key Caps_Lock\n"
                                             "resize 200 100\n"
                                             "click 50 30\n"
                                             "key Escape\n");
    Lines args = GetParam().args;
    args.push_back(script);
    Program replay({.args = args, .executable = GLUT_EVENTS_REPLAY});
    Lines lines;
    while (!replay.atEnd(timeout(milliseconds(60000)))) {
        lines.push_back(replay.nextLine(timeout(milliseconds(60000))));
    }
    ExitStatus status = replay.wait();
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe() << "\n" << replay.errors();
    EXPECT_EQ(
        withoutRedraws(lines),
        (Lines{"# start", "reshape() called...", "# click 10 20", "10 20 -> 10 280", "# wheel up",
               "# key Up", "10 20 ", "up key pressed", "# key Caps_Lock", "# key Caps_Lock",
               "# resize 200 100", "reshape() called...", "# click 50 30", "50 30 -> 50 70",
               "# key Escape", "escape pressed", "# the program ended with exit status 0"}));
    // The wheel's press is answered by a redraw.
    auto wheel = std::find(lines.begin(), lines.end(), "# wheel up");
    ASSERT_NE(wheel, lines.end());
    Lines caused(wheel + 1, std::find(wheel, lines.end(), "# key Up"));
    EXPECT_NE(caused, Lines{});
}

// A process that has moved into a new process-id namespace, as the replay tool does for a
// desktop, cannot be stopped by LeakSanitizer's tracer at exit, which then waits for good: the
// sanitizer build plays on the bare server alone.
const std::vector<DesktopCase> desktops = {
    {"Bare", Kind::Bare, {"--desktop", "bare"}},
#ifndef GLUT_EVENTS_SANITIZE
    {"Openbox", Kind::Openbox, {"--desktop", "openbox"}},
    {"Gnome", Kind::Gnome, {"--desktop", "gnome"}},
    {"Kde", Kind::Kde, {"--desktop", "kde"}},
    {"WindowsOnKde", Kind::Kde, {"--desktop", "kde", "--program", GLUT_EVENTS_WINDOWS_CALLS}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Replay, ReplayOn, testing::ValuesIn(desktops),
                         [](const testing::TestParamInfo<DesktopCase>& info) {
                             return std::string(info.param.name);
                         });

// A learner's special callback that writes the pointer in words and asks for a redraw: on every
// desktop the tool plays the tour with exactly the program's own lines, and no event that the
// tour does not hold reaches it. Letters bring no special call, and so no redraw.
TEST_P(ReplayOn, ASpecialThatWritesItsOwnWordsPlaysTheTourWithExactlyThem)
{
    if (std::string(GetParam().name).rfind("Windows", 0) == 0) {
        GTEST_SKIP() << "the Windows build has no program of this kind";
    }
    Lines args = GetParam().args;
    args.insert(args.end(),
                {"--calls", "--program", GLUT_EVENTS_POINTER_SPECIAL, GLUT_EVENTS_TOUR});
    ScratchDirectory dir;
    Program replay({.args = args, .executable = GLUT_EVENTS_REPLAY, .directory = dir.path()});
    Lines lines;
    while (!replay.atEnd(timeout(milliseconds(60000)))) {
        lines.push_back(replay.nextLine(timeout(milliseconds(60000))));
    }
    ExitStatus status = replay.wait();
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe() << "\n" << replay.errors();

    // Each event's lines, the program's and its calls, redraws apart.
    std::map<std::string, Lines> caused;
    std::string event;
    for (const std::string& line : lines) {
        if (line.rfind("# ", 0) == 0) {
            event = line.substr(2);
        } else if (line != "display()" && line != redraw) {
            caused[event].push_back(line);
        }
    }
    const std::map<std::string, std::string> keys = {{"key Up", "GLUT_KEY_UP"},
                                                     {"key Left", "GLUT_KEY_LEFT"},
                                                     {"key F1", "GLUT_KEY_F1"},
                                                     {"key Shift_L", "GLUT_KEY_SHIFT_L"}};
    for (const auto& [key, code] : keys) {
        EXPECT_EQ(caused[key], (Lines{"special(" + code + ", 150, 150)", "pointer at 150, 150"}))
            << key;
        auto at = std::find(lines.begin(), lines.end(), "# " + key);
        ASSERT_NE(at, lines.end());
        EXPECT_TRUE(std::find(at, lines.end(), "display()") <
                    std::find(at + 1, lines.end(), std::string("# type hi")))
            << key << ": its redraw";
    }
    EXPECT_EQ(caused["type hi"], (Lines{"keyboard('h', 150, 150)", "keyboard('i', 150, 150)"}));
    auto typed = std::find(lines.begin(), lines.end(), "# type hi");
    ASSERT_NE(typed, lines.end());
    EXPECT_EQ(*(typed + 3), "# resize 400 200") << "a redraw under `type hi`";
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("special(GLUT_KEY_F12"), std::string::npos) << line;
        EXPECT_NE(line, "pointer at 0, 0");
    }
}