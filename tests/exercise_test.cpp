// SPDX-License-Identifier: MIT
// The exercises' checks are real: in a copy of this checkout, each check fails on the program as
// it is, passes with the exercise's reference solution, and fails with a plausible wrong one,
// each failure naming the first difference.
#include "desktop/desktop_daemon.h"
#include "desktop/posix_fd.h"
#include "desktop/posix_scratch.h"
#include "desktop/program_process.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

struct Exercise {
    const char* name;
    const char* asItIs; // what the check says of the program as it is
    const char* wrong;  // and of the wrong solution
};

void PrintTo(const Exercise& e, std::ostream* os)
{
    *os << e.name;
}

class Check : public testing::TestWithParam<Exercise> {
  protected:
    // The copy's src/ as in the checkout, with the exercise's patch of this kind applied.
    std::string copyWith(const std::string& patch)
    {
        mirror(GLUT_EVENTS_CHECKOUT, copy);
        if (!patch.empty()) {
            runToEnd({"patch", "--quiet", "--no-backup-if-mismatch", "-p1", "-d", copy, "-i",
                      copy + "/tests/exercises/" + GetParam().name + "/" + patch},
                     {}, copy + "/patch.log", timeout());
        }
        return copy;
    }

    // tools/exercise check NAME: what it said, and whether it passed.
    std::pair<std::string, bool> check()
    {
        Program run({.args = {"check", GetParam().name}, .executable = copy + "/tools/exercise"});
        std::string said;
        // Ample for the copy's first build on two cores.
        while (!run.atEnd(timeout(milliseconds(300000)))) {
            said += run.nextLine() + "\n";
        }
        ExitStatus status = run.wait();
        EXPECT_TRUE(status.exited && (status.code == 0 || status.code == 1))
            << status.describe() << "\n"
            << said << run.errors();
        return {said, status.exited && status.code == 0};
    }

    const std::string copy = GLUT_EVENTS_EXERCISE_COPY;
};

TEST_P(Check, FailsAsItIsPassesTheSolutionAndNamesTheWrongOnesDifference)
{
    copyWith("");
    auto [asItIs, passedAsItIs] = check();
    EXPECT_FALSE(passedAsItIs);
    EXPECT_NE(asItIs.find(GetParam().asItIs), std::string::npos) << asItIs;
    EXPECT_NE(asItIs.find("Hint: "), std::string::npos) << asItIs;

    copyWith("solution.patch");
    auto [solved, passed] = check();
    EXPECT_TRUE(passed) << solved;
    EXPECT_EQ(solved.substr(solved.size() - 7), "passed\n") << solved;

    copyWith("wrong.patch");
    auto [wrong, passedWrong] = check();
    EXPECT_FALSE(passedWrong);
    EXPECT_NE(wrong.find(GetParam().wrong), std::string::npos) << wrong;
    copyWith("");
}

// A check is of behaviour, not of text: the solution written another way, with a helper of the
// learner's own and a comment, still passes.
TEST(Exercise, ASolutionWrittenAnotherWayStillPasses)
{
    const std::string copy = GLUT_EVENTS_EXERCISE_COPY;
    mirror(GLUT_EVENTS_CHECKOUT, copy);
    const std::string mouse = copy + "/src/mouse.cpp";
    std::string text = readFile(mouse);
    const std::string click = "void mouse(int button, int state, int x, int y)";
    const std::string forgets =
        "    } else if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN) {";
    ASSERT_NE(text.find(click), std::string::npos);
    ASSERT_NE(text.find(forgets), std::string::npos);
    text.replace(text.find(forgets), forgets.size(),
                 "    } else if (state == GLUT_UP && button == GLUT_LEFT_BUTTON) {\n"
                 "        sayReleased(x, y); // my own words for it\n" +
                     forgets);
    text.replace(text.find(click), click.size(),
                 "static void sayReleased(int atX, int atY)\n{\n"
                 "    std::cout << \"released \" << atX << ' ' << atY << std::endl;\n}\n\n" +
                     click);
    std::ofstream(mouse, std::ios::trunc) << text;
    Program run({.args = {"check", "release"}, .executable = copy + "/tools/exercise"});
    run.linesThrough("passed", timeout(milliseconds(300000)));
    EXPECT_EQ(run.wait().describe(), "exit status 0");
    mirror(GLUT_EVENTS_CHECKOUT, copy);
}

// --watch checks again on each save, and Ctrl+C ends it.
TEST(Exercise, WatchingChecksAgainOnEachSave)
{
    const std::string copy = GLUT_EVENTS_EXERCISE_COPY;
    mirror(GLUT_EVENTS_CHECKOUT, copy);
    Program run({.args = {"check", "--watch", "clear-key"},
                 .executable = copy + "/tools/exercise",
                 .ownGroup = true});
    run.linesThrough("not yet: ", timeout(milliseconds(300000)));
    run.linesThrough("== save a file in src/ to check again");
    runToEnd({"patch", "--quiet", "--no-backup-if-mismatch", "-p1", "-d", copy, "-i",
              copy + "/tests/exercises/clear-key/solution.patch"},
             {}, copy + "/patch.log", timeout());
    run.linesThrough("== keyboard.cpp changed: checking clear-key again");
    run.linesThrough("passed");
    pid_t group = run.pid();
    run.interrupt();
    EXPECT_EQ(run.wait().describe(), "exit status 130") << run.traceText() << run.errors();
    EXPECT_EQ(::kill(-group, 0), -1) << "a process of the watch is left running";
    mirror(GLUT_EVENTS_CHECKOUT, copy);
}

// The list, with no argument or `list`: every exercise in the catalogue's order, which pass,
// and the first that does not as the next.
TEST(Exercise, TheListShowsTheOrderWhatPassesAndWhatIsNext)
{
    const std::string copy = GLUT_EVENTS_EXERCISE_COPY;
    mirror(GLUT_EVENTS_CHECKOUT, copy);
    std::filesystem::remove_all(copy + "/build/run/exercises");
    auto listed = [&](std::vector<std::string> args) {
        Program run({.args = std::move(args), .executable = copy + "/tools/exercise"});
        std::vector<std::string> lines;
        while (!run.atEnd(timeout(milliseconds(300000)))) {
            lines.push_back(run.nextLine());
        }
        EXPECT_EQ(run.wait().describe(), "exit status 0") << run.errors();
        return lines;
    };
    std::vector<std::string> names;
    for (const std::string& line : listed({})) {
        if (line.starts_with("> ") || line.starts_with("  ")) {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"release", "eight-points", "undo", "clear-key",
                                               "drag", "scale"}));

    runToEnd({"patch", "--quiet", "--no-backup-if-mismatch", "-p1", "-d", copy, "-i",
              copy + "/tests/exercises/release/solution.patch"},
             {}, copy + "/patch.log", timeout());
    Program check({.args = {"check", "release"}, .executable = copy + "/tools/exercise"});
    check.linesThrough("passed", timeout(milliseconds(300000)));
    EXPECT_EQ(check.wait().describe(), "exit status 0");
    std::vector<std::string> lines = listed({"list"});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("  release ") && lines[0].ends_with("  passed")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("> eight-points ") &&
                lines[1].ends_with("  not checked (next)"))
        << lines[1];
    mirror(GLUT_EVENTS_CHECKOUT, copy);
}

INSTANTIATE_TEST_SUITE_P(
    Exercises, Check,
    testing::Values(
        Exercise{"release",
                 "after `click 40 250`, expected `released 40 250`, but the program wrote "
                 "nothing more before `click 100 60`",
                 "expected `released 40 250`, but the program wrote `released 40 50`"},
        Exercise{"eight-points",
                 "after `click 220 120`, expected `220 120 -> 220 180`, but the program wrote "
                 "`display() called...`",
                 "after `click 280 200`, expected `280 200 -> 280 100`"},
        Exercise{"undo", "at `shot two.png`, no red at", "at `shot none.png`, background at"},
        Exercise{"clear-key", "after `type c`, expected `display() called...`",
                 "after `type c`, expected `display() called...`"},
        Exercise{"drag", "after `move 100 100`, expected `display() called...`",
                 "at `shot dragged.png`, no red at (198, 198) in the dot at (200, 200)"},
        Exercise{"scale", "at `shot wide.png`, no red at (88, 118) in the dot at (90, 120)",
                 "at `shot wide.png`, no red at"}),
    [](const testing::TestParamInfo<Exercise>& info) {
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

} // namespace
