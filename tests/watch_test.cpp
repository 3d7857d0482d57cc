// SPDX-License-Identifier: MIT
// tools/run --watch in a copy of this checkout, as a learner uses it: each save in src/ is built
// and run again, a failed build shows the compiler's words and runs nothing new, and Ctrl+C
// leaves nothing running.
#include "config.h"
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace desktop;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path)
{
    return readFile(path.string());
}

// A copy of the checkout of its own, under the build tree.
fs::path checkout(const std::string& name)
{
    fs::path copy = fs::path(GLUT_EVENTS_WATCH_DIR) / name;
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

// tools/run, leading a process group as a command started from a shell does.
class Watch : public testing::Test {
  protected:
    void start(const fs::path& copy, std::optional<std::string> display)
    {
        run.emplace(Program::Options{.args = {"--watch"},
                                     .display = std::move(display),
                                     .executable = (copy / "tools/run").string(),
                                     .ownGroup = true});
    }

    Lines through(const std::string& prefix, milliseconds wait = timeout())
    {
        return run->linesThrough(prefix, wait);
    }

    // Ctrl+C: tools/run ends with all it started, at once.
    void interrupt()
    {
        pid_t group = run->pid();
        run->interrupt();
        ExitStatus status = run->wait();
        EXPECT_EQ(status.describe(), "exit status 130") << run->traceText();
        EXPECT_EQ(::kill(-group, 0), -1) << "a process of tools/run's group is left running";
    }

    std::optional<Program> run;
};

// Ample for a first build of the program and the replay tool on two cores.
const milliseconds firstBuild = timeout(milliseconds(300000));
const std::string played = "# the program ended with exit status 0";

TEST_F(Watch, WithNoDisplayEachSavePlaysTheTourAgainAndShowsWhatChanged)
{
    fs::path copy = checkout("no-display");
    const fs::path config = copy / "src/config.h", mouse = copy / "src/mouse.cpp";
    const std::string settings = read(config), callback = read(mouse);
    start(copy, std::nullopt);
    through("Save a file in src/", firstBuild);
    Lines tour = through(played);
    EXPECT_EQ(after(tour, "# click 150 150"), "display() called...") << "five points at most";

    save(config, replaced(settings, "MAX_POINTS = 5;", "MAX_POINTS = 6;"));
    EXPECT_NE(through("== config.h changed: rebuilt in").back().find("; playing it again"),
              std::string::npos);
    tour = through(played);
    EXPECT_EQ(after(tour, "# click 150 150"), "150 150 -> 150 150");
    through("== what the change did to the trace");

    // A syntax error: the compiler's message at its line, and nothing played.
    std::string broken = replaced(callback, "pointCount = 0;", "pointCount = 0");
    int line = 1 + static_cast<int>(std::count(
                       broken.begin(), broken.begin() + broken.find("pointCount = 0\n"), '\n'));
    save(mouse, broken);
    Lines diff = through("== mouse.cpp: the build failed");
    EXPECT_TRUE(contains(diff, "+150 150 -> 150 150")) << run->traceText();
    Lines failed = through("== nothing is played; save again to try again");
    std::string where = "src/mouse.cpp:" + std::to_string(line) + ":";
    EXPECT_TRUE(std::any_of(failed.begin(), failed.end(),
                            [&](const std::string& l) {
                                return l.rfind(where, 0) == 0 &&
                                       l.find("error") != std::string::npos;
                            }))
        << "no error at " << where << " in:\n"
        << run->traceText();
    EXPECT_FALSE(contains(failed, "# start"));

    // Mended, it plays again: the same trace as the last one played.
    save(mouse, callback);
    through("== mouse.cpp changed: rebuilt in");
    tour = through(played);
    EXPECT_EQ(after(tour, "# click 150 150"), "150 150 -> 150 150");
    through("== the trace is the same");

    // Other settings: the dots, the colours and the window's size.
    std::string other = replaced(settings, "WINDOW_HEIGHT = 300;", "WINDOW_HEIGHT = 280;");
    other = replaced(other, "WINDOW_WIDTH = 300;", "WINDOW_WIDTH = 360;");
    other = replaced(other, "DOT_SIZE = 5.0f;", "DOT_SIZE = 9.0f;");
    other = replaced(other, "LINE_COLOUR[3] = {0.0f, 1.0f, 0.0f};",
                     "LINE_COLOUR[3] = {1.0f, 1.0f, 0.0f};");
    save(config, other);
    through("== config.h changed: rebuilt in");
    tour = through(played);
    EXPECT_TRUE(contains(tour, "40 250 -> 40 30")) << run->traceText();
    EXPECT_TRUE(contains(tour, "# wrote tour.png (360 x 280)")) << run->traceText();

    // Ctrl+C in the middle of a play.
    save(mouse, callback + "\n");
    through("== mouse.cpp changed: rebuilt in");
    through("# start");
    interrupt();
}

// The pid of tools/run's child that runs this program.
pid_t child(pid_t parent, const std::string& name)
{
    std::istringstream children(
        read("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children"));
    for (pid_t pid; children >> pid;) {
        if (read("/proc/" + std::to_string(pid) + "/comm") == name + "\n") {
            return pid;
        }
    }
    throw std::runtime_error("tools/run runs no " + name);
}

TEST_F(Watch, WithADisplayEachSaveStartsTheNewProgramWhereTheOldOneWas)
{
    fs::path copy = checkout("display");
    const fs::path mouse = copy / "src/mouse.cpp";
    const std::string callback = read(mouse);
    start(copy, server().name());
    through("display() called...", firstBuild);
    XClient x(server().name());
    x.programWindow(child(run->pid(), "glut-events"));

    save(mouse, replaced(callback, "<< \" -> \";", "<< \" => \";"));
    EXPECT_NE(through("== mouse.cpp changed: rebuilt in").back().find("; restarting glut-events"),
              std::string::npos);
    through("display() called...");
    Window w = x.programWindow(child(run->pid(), "glut-events"));
    Geometry g = x.geometry(w);
    EXPECT_EQ(g.x, WINDOW_X);
    EXPECT_EQ(g.y, WINDOW_Y);
    x.click(w, 40, 250);
    EXPECT_EQ(through("40 250").back(), "40 250 => 40 50");

    // A failed build keeps the running program.
    save(mouse, replaced(callback, "pointCount = 0;", "pointCount = 0"));
    through("== the program that was running keeps running");
    x.click(w, 100, 60);
    EXPECT_EQ(through("100 60").back(), "100 60 => 100 240");
    interrupt();
}

// A watcher that ends by itself is a failure, said in words, and the program goes with it.
TEST_F(Watch, AWatcherThatEndsIsAFailureAndEndsWhatItStarted)
{
    fs::path copy = checkout("display");
    start(copy, server().name());
    through("display() called...", firstBuild);
    pid_t group = run->pid();
    ::kill(child(group, "inotifywait"), SIGTERM);
    ExitStatus status = run->wait();
    EXPECT_EQ(status.describe(), "exit status 1") << run->traceText();
    EXPECT_NE(run->errors().find("the file watcher (inotifywait) ended"), std::string::npos)
        << run->errors();
    EXPECT_EQ(::kill(-group, 0), -1) << "a process of tools/run's group is left running";
}

} // namespace
