// SPDX-License-Identifier: MIT
// tools/run (with and without --watch) and tools/exercise in copies of this checkout, as a
// learner uses them, off the tour's path too: each save in src/ is built and played again and
// its change shown event by event, a failed build shows the compiler's words and runs nothing
// new, the watcher outlives a deleted src/, two tools run side by side, a callback may write
// what it likes, a full disk is said as such, and Ctrl+C leaves nothing running.
#include "config.h"
#include "desktop/desktop_daemon.h"
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "seeded_copy.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

using namespace desktop;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path)
{
    return readFile(path.string());
}

// A copy of the checkout of its own, under the build tree, its files as the checkout's. The
// first time in a test it starts from the tests' one build of the tools; again, it puts the
// checkout's files back.
fs::path checkout(const std::string& name)
{
    static std::map<std::string, fs::path> made;
    if (!made.contains(name)) {
        made[name] = seededCopy(GLUT_EVENTS_CHECKOUT, GLUT_EVENTS_SEED,
                                (fs::path(GLUT_EVENTS_WATCH_DIR) / name).string());
        return made[name];
    }
    fs::path copy = made[name];
    if (fs::exists(copy / "src")) {
        // Files that a test added there are not the checkout's.
        for (const auto& entry : fs::directory_iterator(copy / "src")) {
            if (!fs::exists(fs::path(GLUT_EVENTS_CHECKOUT) / "src" / entry.path().filename())) {
                fs::remove_all(entry.path());
            }
        }
    }
    mirror(GLUT_EVENTS_CHECKOUT, copy.string());
    return copy;
}

// A save in an editor: the whole file written again.
void save(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The line after `line` in `lines`, or "" if there is none.
std::string after(const Lines& lines, const std::string& line)
{
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() || it + 1 == lines.end() ? "" : *(it + 1);
}

bool contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool anyStartsWith(const Lines& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with(prefix); });
}

// The lines under each "# EVENT" of a trace, redraws apart.
std::map<std::string, Lines> byEvent(const Lines& trace)
{
    std::map<std::string, Lines> caused;
    std::string event;
    for (const std::string& line : trace) {
        if (line.starts_with("# ")) {
            event = line.substr(2);
            caused[event];
        } else if (line != "display() called...") {
            caused[event].push_back(line);
        }
    }
    return caused;
}

// The lines of `trace` from "# EVENT" up to the next event.
Lines eventLines(const Lines& trace, const std::string& event)
{
    auto from = std::find(trace.begin(), trace.end(), "# " + event);
    if (from == trace.end()) {
        return {};
    }
    auto to = std::find_if(from + 1, trace.end(),
                           [](const std::string& l) { return l.starts_with("# "); });
    return Lines(from + 1, to);
}

// tools/run or tools/exercise, leading a process group as a command started from a shell does.
struct Tool {
    Tool(const fs::path& copy, const std::string& tool, Lines args,
         std::optional<std::string> display = std::nullopt, std::vector<std::string> env = {})
        : run(Program::Options{.args = std::move(args),
                               .display = std::move(display),
                               .env = std::move(env),
                               .executable = (copy / tool).string(),
                               .ownGroup = true})
    {
    }

    Lines through(const std::string& prefix, milliseconds wait = timeout())
    {
        return run.linesThrough(prefix, wait);
    }
    // Through the one-line summary that tools/run --watch ends each save's diff with.
    Lines throughSummary(milliseconds wait = timeout())
    {
        Lines lines;
        do {
            lines.push_back(run.nextLine(wait));
        } while (lines.back().find(" (the whole trace: ") == std::string::npos);
        return lines;
    }
    // Everything it writes, to its end; and how it ended.
    Lines toEnd(milliseconds wait = timeout())
    {
        Lines lines;
        while (!run.atEnd(wait)) {
            lines.push_back(run.nextLine(wait));
        }
        status = run.wait();
        return lines;
    }

    // Ctrl+C: it ends with all it started, at once.
    void interrupt()
    {
        pid_t group = run.pid();
        run.interrupt();
        ExitStatus ended = run.wait();
        EXPECT_EQ(ended.describe(), "exit status 130") << run.traceText();
        EXPECT_EQ(::kill(-group, 0), -1) << "a process of the tool's group is left running";
    }

    Program run;
    ExitStatus status;
};

// Ample for a first build of the program and the replay tool on two cores.
const milliseconds firstBuild = timeout(milliseconds(300000));
const std::string played = "# the program ended with exit status 0";

TEST(Watch, WithNoDisplayEachSaveShowsWhatChangedEventByEvent)
{
    fs::path copy = checkout("no-display");
    const fs::path config = copy / "src/config.h", mouse = copy / "src/mouse.cpp";
    const std::string settings = read(config), callback = read(mouse);
    Tool run(copy, "tools/run", {"--watch"});
    run.through("Save a file in src/", firstBuild);
    Lines tour = run.through(played);
    EXPECT_EQ(after(tour, "# click 150 150"), "display() called...") << "five points at most";

    // The change, where it is, and no more: the trace itself is not printed again.
    save(config, replaced(settings, "MAX_POINTS = 5;", "MAX_POINTS = 6;"));
    EXPECT_NE(run.through("== config.h changed: rebuilt in").back().find("; playing it again"),
              std::string::npos);
    Lines shown = run.throughSummary();
    EXPECT_EQ(after(shown, "# click 150 150"), "+150 150 -> 150 150") << run.run.traceText();
    EXPECT_FALSE(contains(shown, "# start")) << run.run.traceText();
    EXPECT_EQ(shown.back(), "== 1 of 20 events changed; the first is `click 150 150` (the whole "
                            "trace: build/run/trace.txt)");
    EXPECT_NE(read(copy / "build/run/trace.txt").find("150 150 -> 150 150\n"), std::string::npos);

    // A syntax error: the compiler's message at its line, and nothing played.
    std::string broken = replaced(callback, "pointCount = 0;", "pointCount = 0");
    int line = 1 + static_cast<int>(std::count(
                       broken.begin(), broken.begin() + broken.find("pointCount = 0\n"), '\n'));
    save(mouse, broken);
    run.through("== mouse.cpp: the build failed");
    Lines failed = run.through("== nothing is played; save again to try again");
    std::string where = "src/mouse.cpp:" + std::to_string(line) + ":";
    EXPECT_TRUE(std::any_of(failed.begin(), failed.end(),
                            [&](const std::string& l) {
                                return l.rfind(where, 0) == 0 &&
                                       l.find("error") != std::string::npos;
                            }))
        << "no error at " << where << " in:\n"
        << run.run.traceText();

    // Mended, it plays again: the same trace as the last one played.
    save(mouse, callback);
    run.through("== mouse.cpp changed: rebuilt in");
    EXPECT_EQ(run.throughSummary().back(),
              "== the trace is the same (the whole trace: build/run/trace.txt)");

    // Other settings: the dots, the colours and the window's size.
    std::string other = replaced(settings, "WINDOW_HEIGHT = 300;", "WINDOW_HEIGHT = 280;");
    other = replaced(other, "WINDOW_WIDTH = 300;", "WINDOW_WIDTH = 360;");
    other = replaced(other, "DOT_SIZE = 5.0f;", "DOT_SIZE = 9.0f;");
    other = replaced(other, "LINE_COLOUR[3] = {0.0f, 1.0f, 0.0f};",
                     "LINE_COLOUR[3] = {1.0f, 1.0f, 0.0f};");
    save(config, other);
    run.through("== config.h changed: rebuilt in");
    shown = run.throughSummary();
    EXPECT_EQ(after(shown, "-40 250 -> 40 50"), "+40 250 -> 40 30") << run.run.traceText();
    EXPECT_EQ(after(shown, "-# wrote tour.png (300 x 300)"), "+# wrote tour.png (360 x 280)")
        << run.run.traceText();

    // Ctrl+C in the middle of a play.
    save(mouse, callback + "\n");
    run.through("== mouse.cpp changed: rebuilt in");
    run.interrupt();
}

// A line that display() writes after its own: in each event, under each redraw, where it came
// in; the redraws themselves no change. --full prints the whole trace first.
TEST(Watch, ALineBetweenTwoRedrawsIsShownWhereItCameIn)
{
    fs::path copy = checkout("no-display");
    const fs::path render = copy / "src/render.cpp";
    Tool run(copy, "tools/run", {"--watch", "--full"});
    run.through("Save a file in src/", firstBuild);
    run.through(played);

    std::string drawn = replaced(read(render), "std::cout << \"display() called...\" << std::endl;",
                                 "std::cout << \"display() called...\" << std::endl;\n"
                                 "    std::printf(\"drawn\\n\");");
    save(render, replaced(drawn, "#include <iostream>", "#include <cstdio>\n#include <iostream>"));
    run.through("== render.cpp changed: rebuilt in");
    Lines whole = run.through(played);
    EXPECT_EQ(after(whole, "display() called..."), "drawn") << run.run.traceText();
    run.through("== what the change did to the trace, event by event:");
    Lines shown = run.throughSummary();
    EXPECT_EQ(eventLines(shown, "click 40 250"),
              (Lines{" 40 250 -> 40 50", " display() called...", "+drawn", " display() called...",
                     "+drawn"}))
        << run.run.traceText();
    EXPECT_FALSE(anyStartsWith(shown, "+display()")) << run.run.traceText();
    EXPECT_FALSE(anyStartsWith(shown, "-display()")) << run.run.traceText();
    EXPECT_TRUE(shown.back().find(" events changed; the first is `start` (the whole trace: ") !=
                std::string::npos)
        << shown.back();
    run.interrupt();
}

// src/ deleted and made again, a file moved out of it and back: the watcher sees each, and
// builds again once src/ is whole.
TEST(Watch, TheWatcherOutlivesADeletedSrcAndSeesAFileMovedOut)
{
    fs::path copy = checkout("no-display");
    Tool run(copy, "tools/run", {"--watch"});
    run.through("Save a file in src/", firstBuild);
    run.through(played);

    fs::remove_all(copy / "src");
    run.through("== src/ is gone: nothing is built until it is back");
    checkout("no-display");
    EXPECT_NE(run.through("== src/ ").back().find(" changed: rebuilt in "), std::string::npos)
        << run.run.traceText();
    EXPECT_EQ(run.throughSummary().back(),
              "== the trace is the same (the whole trace: build/run/trace.txt)");

    fs::rename(copy / "src/mouse.cpp", copy / "mouse.cpp.moved");
    Lines failed = run.through("== nothing is played; save again to try again");
    EXPECT_TRUE(contains(failed, "== mouse.cpp: the build failed")) << run.run.traceText();
    EXPECT_TRUE(std::any_of(failed.begin(), failed.end(),
                            [](const std::string& l) {
                                return l.find("mouse.cpp") != std::string::npos &&
                                       !l.starts_with("== ");
                            }))
        << "nothing names the missing file:\n"
        << run.run.traceText();
    fs::rename(copy / "mouse.cpp.moved", copy / "src/mouse.cpp");
    run.through("== mouse.cpp changed: rebuilt in");
    EXPECT_EQ(run.throughSummary().back(),
              "== the trace is the same (the whole trace: build/run/trace.txt)");
    run.interrupt();
}

// The pid of tools/run's child (or grandchild) that runs this program.
pid_t child(pid_t parent, const std::string& name)
{
    std::istringstream children(
        read("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children"));
    for (pid_t pid; children >> pid;) {
        if (read("/proc/" + std::to_string(pid) + "/comm") == name + "\n") {
            return pid;
        }
        try {
            return child(pid, name);
        } catch (const std::runtime_error&) {
        }
    }
    throw std::runtime_error("tools/run runs no " + name);
}

TEST(Watch, WithADisplayEachSaveStartsTheNewProgramWhereTheOldOneWas)
{
    fs::path copy = checkout("display");
    const fs::path mouse = copy / "src/mouse.cpp";
    const std::string callback = read(mouse);
    Tool run(copy, "tools/run", {"--watch"}, server().name());
    run.through("display() called...", firstBuild);
    XClient x(server().name());
    x.programWindow(child(run.run.pid(), "glut-events"));

    save(mouse, replaced(callback, "<< \" -> \";", "<< \" => \";"));
    EXPECT_NE(
        run.through("== mouse.cpp changed: rebuilt in").back().find("; restarting glut-events"),
        std::string::npos);
    run.through("display() called...");
    Window w = x.programWindow(child(run.run.pid(), "glut-events"));
    Geometry g = x.geometry(w);
    EXPECT_EQ(g.x, WINDOW_X);
    EXPECT_EQ(g.y, WINDOW_Y);
    x.click(w, 40, 250);
    EXPECT_EQ(run.through("40 250").back(), "40 250 => 40 50");

    // A failed build keeps the running program.
    save(mouse, replaced(callback, "pointCount = 0;", "pointCount = 0"));
    run.through("== the program that was running keeps running");
    x.click(w, 100, 60);
    EXPECT_EQ(run.through("100 60").back(), "100 60 => 100 240");

    // Ended with Escape, it says so, and a save starts it again.
    x.focus(w);
    x.tap("Escape");
    run.through("escape pressed");
    EXPECT_EQ(run.run.nextLine(),
              "== glut-events ended with exit status 0; save a file in src/ to start it again");
    save(mouse, callback);
    run.through("== mouse.cpp changed: rebuilt in");
    run.through("display() called...");
    x.programWindow(child(run.run.pid(), "glut-events"));
    run.interrupt();
}

// A watcher that ends by itself is a failure, said in words, and the program goes with it.
TEST(Watch, AWatcherThatEndsIsAFailureAndEndsWhatItStarted)
{
    fs::path copy = checkout("display");
    Tool run(copy, "tools/run", {"--watch"}, server().name());
    run.through("display() called...", firstBuild);
    pid_t group = run.run.pid();
    ::kill(child(group, "inotifywait"), SIGTERM);
    ExitStatus status = run.run.wait();
    EXPECT_EQ(status.describe(), "exit status 1") << run.run.traceText();
    EXPECT_NE(run.run.errors().find("the file watcher (inotifywait) ended"), std::string::npos)
        << run.run.errors();
    EXPECT_EQ(::kill(-group, 0), -1) << "a process of tools/run's group is left running";
}

// Two watchers on one checkout, saving in turn: each builds and plays in a place of its own,
// and every save is built and played by both.
TEST(Watch, TwoWatchersOnOneCheckoutEachBuildAndPlayInAPlaceOfTheirOwn)
{
    fs::path copy = checkout("two");
    const fs::path config = copy / "src/config.h";
    const std::string settings = read(config);
    Tool first(copy, "tools/run", {"--watch"});
    first.through("Save a file in src/", firstBuild);
    first.through(played);
    Tool second(copy, "tools/run", {"--watch"});
    EXPECT_EQ(second.run.nextLine(firstBuild),
              "build/run is in use by another tools/run: this one builds in build/run-2.");
    second.through("Save a file in src/", firstBuild);
    second.through(played);

    for (const char* points : {"6", "5", "6", "5"}) {
        save(config,
             replaced(settings, "MAX_POINTS = 5;", std::string("MAX_POINTS = ") + points + ";"));
        for (auto [tool, trace] : {std::pair{&first, "build/run/trace.txt"},
                                   std::pair{&second, "build/run-2/trace.txt"}}) {
            Lines rebuilt = tool->through("== config.h changed: rebuilt in");
            EXPECT_FALSE(anyStartsWith(rebuilt, "== config.h: the build failed"))
                << tool->run.traceText();
            EXPECT_EQ(tool->throughSummary().back(),
                      std::string("== 1 of 20 events changed; the first is `click 150 150` (the "
                                  "whole trace: ") +
                          trace + ")")
                << "MAX_POINTS = " << points << "\n"
                << tool->run.traceText() << tool->run.errors();
        }
    }
    first.interrupt();
    second.interrupt();
}

// A learner's special callback that writes the pointer in words and then asks for a redraw, with
// the first exercise solved: every command that plays a script gives exactly the program's own
// lines, no key that the script does not press, and no redraw under the letters.
TEST(Learner, ASpecialThatWritesThePointerInWordsIsPlayedWithExactlyItsLines)
{
    fs::path copy = checkout("pointer");
    const fs::path keyboard = copy / "src/keyboard.cpp";
    std::string edited =
        replaced(read(keyboard), "std::cout << x << \" \" << y << \" \" << std::endl;",
                 "std::cout << \"pointer at \" << x << \", \" << y << std::endl;");
    edited = replaced(edited, "        break;\n    }\n}",
                      "        break;\n    }\n    glutPostRedisplay();\n}");
    save(keyboard, edited);
    runToEnd({"patch", "--quiet", "--no-backup-if-mismatch", "-p1", "-d", copy.string(), "-i",
              (copy / "tests/exercises/release/solution.patch").string()},
             {}, (copy / "patch.log").string(), timeout());

    auto holdsOnlyItsLines = [](const Lines& trace) {
        std::map<std::string, Lines> caused = byEvent(trace);
        EXPECT_EQ(caused["key Up"], (Lines{"pointer at 150, 150", "up key pressed"}));
        EXPECT_EQ(caused["key Left"], (Lines{"pointer at 150, 150", "left key pressed"}));
        EXPECT_EQ(caused["key F1"], (Lines{"pointer at 150, 150"}));
        EXPECT_EQ(caused["key Shift_L"], (Lines{"pointer at 150, 150"}));
        EXPECT_EQ(eventLines(trace, "key F1"),
                  (Lines{"pointer at 150, 150", "display() called..."}));
        EXPECT_EQ(eventLines(trace, "type hi"), Lines{}) << "a redraw under `type hi`";
        EXPECT_FALSE(contains(trace, "pointer at 0, 0"));
        EXPECT_TRUE(contains(trace, played));
    };

    Tool once(copy, "tools/run", {});
    Lines trace = once.toEnd(firstBuild);
    EXPECT_EQ(once.status.describe(), "exit status 0") << once.run.errors();
    holdsOnlyItsLines(trace);

    Tool watch(copy, "tools/run", {"--watch"});
    watch.through("Save a file in src/", firstBuild);
    holdsOnlyItsLines(watch.through(played));
    save(keyboard, edited);
    watch.through("== keyboard.cpp changed: rebuilt in");
    EXPECT_EQ(watch.throughSummary().back(),
              "== the trace is the same (the whole trace: build/run/trace.txt)");
    watch.interrupt();

    Tool check(copy, "tools/exercise", {"check", "release"});
    Lines said = check.toEnd(firstBuild);
    EXPECT_EQ(check.status.describe(), "exit status 0") << check.run.errors();
    EXPECT_EQ(said.empty() ? "" : said.back(), "passed") << check.run.traceText();
}

// Moves this test into a mount namespace of its own, with a tmpfs at `dir` so full that nothing
// more can be written there; false where the system refuses (it needs root).
bool fullDirectoryAt(const fs::path& dir, std::string& why)
{
    fs::create_directories(dir);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
        why = std::string("skipped: no private mount of a small tmpfs here (") +
              std::strerror(errno) + "); it needs root";
        return false;
    }
    Fd filler(::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const std::string block(4096, 'x');
    while (::write(filler.get(), block.data(), block.size()) > 0) {
    }
    return true;
}

// A full scratch directory (TMPDIR) is the machine's fault: one sentence names it, the status is
// not zero, and no verdict is given on the code: not by the exercises' check, not by tools/run.
TEST(Faults, AFullScratchDirectoryIsSaidAsTheMachinesFault)
{
    fs::path copy = checkout("pointer");
    // Built first, with room: the check builds its checker too.
    Tool built(copy, "tools/exercise", {"check", "release"});
    built.toEnd(firstBuild);
    ASSERT_TRUE(built.status.exited) << built.status.describe();

    const fs::path full = fs::path(GLUT_EVENTS_WATCH_DIR) / "full";
    std::string why;
    if (!fullDirectoryAt(full, why)) {
        GTEST_SKIP() << why;
    }
    const std::vector<std::string> env = {"TMPDIR=" + full.string()};

    Tool check(copy, "tools/exercise", {"check", "release"}, std::nullopt, env);
    Lines said = check.toEnd();
    std::string all = check.run.traceText() + check.run.errors();
    EXPECT_FALSE(check.status.exited && check.status.code == 0) << all;
    EXPECT_NE(all.find("No space left on device"), std::string::npos) << all;
    EXPECT_EQ(all.find("not yet"), std::string::npos) << all;

    // A change to build: the compiler's scratch files go there too.
    save(copy / "src/mouse.cpp", read(copy / "src/mouse.cpp") + "\n");
    Tool run(copy, "tools/run", {}, std::nullopt, env);
    run.toEnd(firstBuild);
    EXPECT_EQ(run.status.describe(), "exit status 1") << run.run.traceText();
    EXPECT_EQ(run.run.errors(), "tools/run: the machine cannot write its files (No space left on "
                                "device): free some space, then start it again.\n")
        << run.run.traceText();
    ::umount(full.c_str());
}

} // namespace
