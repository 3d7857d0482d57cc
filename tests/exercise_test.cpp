// SPDX-License-Identifier: MIT
// The exercises' checks are real, and the exercises add up: in copies of this checkout, with
// the reference solutions of those before it applied in the catalogue's order, each exercise's
// check fails on the program as it then is, fails on a wrong solution with the hint for its
// kind of difference and on a faulty one at the line that writes outside an array, and passes
// with its own reference solution, after which every exercise before it still passes. The last
// exercise's run has all of them pass together.
#include "desktop/desktop_daemon.h"
#include "desktop/posix_fd.h"
#include "desktop/program_process.h"
#include "seeded_copy.h"
#include "trace/catalogue.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

const std::string checkout = GLUT_EVENTS_CHECKOUT;

const std::vector<trace::Exercise>& catalogue()
{
    static const std::vector<trace::Exercise> all = trace::readCatalogue(
        readFile(checkout + "/exercises/catalogue.txt"), "exercises/catalogue.txt");
    return all;
}

// A copy of the checkout of its own for each test, in the build tree, starting from the tests'
// one build of the checks.
std::string freshCopy()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '.');
    return seededCopy(checkout, GLUT_EVENTS_SEED,
                      std::string(GLUT_EVENTS_EXERCISE_COPY) + "/" + name);
}

// The patch applied to the copy as `git apply` applies it: exactly, or not at all. The
// checkout's own repository, above the copy, is none of its business.
void patchCopy(const std::string& copy, const std::string& patch, bool reverse = false)
{
    std::vector<std::string> args = {"git", "-C", copy, "apply"};
    if (reverse) {
        args.push_back("--reverse");
    }
    args.push_back(checkout + "/tests/exercises/" + patch);
    runToEnd(args, {"GIT_CEILING_DIRECTORIES=" + fs::path(copy).parent_path().string()},
             copy + "/apply.log", timeout());
}

// tools/exercise check NAME in the copy: what it said, and whether it passed.
std::pair<std::string, bool> check(const std::string& copy, const std::string& name)
{
    Program run({.args = {"check", name}, .executable = copy + "/tools/exercise"});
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

// "Hint: ..." as the catalogue gives it for this kind of difference.
std::string hint(const std::string& name, trace::Miss kind)
{
    return "Hint: " + trace::exerciseNamed(catalogue(), name).hint(kind);
}

// The number of the first line of `file` in the copy that holds `code`, from 1; 0 if none.
int lineWith(const std::string& file, const std::string& code)
{
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        if (line.find(code) != std::string::npos) {
            return number;
        }
    }
    return 0;
}

struct Fault {
    const char* file; // in src/
    const char* code; // a part of the line that goes outside the array
    const char* said; // what the check says of it, after "at src/FILE:LINE "
};

struct Step {
    const char* name;
    const char* asItIs; // what the check says with only the exercises before it solved
    trace::Miss asItIsKind;
    const char* wrong; // and of its wrong solution
    trace::Miss wrongKind;
    std::optional<Fault> fault; // its faulty solution, if it has one
};

void PrintTo(const Step& s, std::ostream* os)
{
    *os << s.name;
}

class Path : public testing::TestWithParam<Step> {};

TEST_P(Path, EachFailsUntilSolvedThenPassesAndSoDoThoseBeforeIt)
{
    const Step& step = GetParam();
    const std::string copy = freshCopy();
    const auto& all = catalogue();
    auto own = std::find_if(all.begin(), all.end(),
                            [&](const trace::Exercise& e) { return e.name == step.name; });
    ASSERT_NE(own, all.end());
    for (auto e = all.begin(); e != own; ++e) {
        patchCopy(copy, e->name + "/solution.patch");
    }

    auto [asItIs, passedAsItIs] = check(copy, step.name);
    EXPECT_FALSE(passedAsItIs);
    EXPECT_NE(asItIs.find("not yet: " + std::string(step.asItIs) + "\n"), std::string::npos)
        << asItIs;
    EXPECT_NE(asItIs.find(hint(step.name, step.asItIsKind) + "\n"), std::string::npos) << asItIs;
    // A picture that differs is kept, and the check says where.
    if (step.asItIsKind == trace::Miss::Picture) {
        const std::string shot =
            std::string(step.asItIs).substr(9, std::string(step.asItIs).find('`', 9) - 9);
        const std::string kept = "build/exercise/pictures/" + std::string(step.name) + "/" + shot;
        EXPECT_NE(asItIs.find("\nThe picture is kept in " + kept + ".\n"), std::string::npos)
            << asItIs;
        EXPECT_TRUE(fs::exists(copy + "/" + kept)) << kept;
    }

    patchCopy(copy, step.name + std::string("/wrong.patch"));
    auto [wrong, passedWrong] = check(copy, step.name);
    EXPECT_FALSE(passedWrong);
    EXPECT_NE(wrong.find("not yet: " + std::string(step.wrong)), std::string::npos) << wrong;
    EXPECT_NE(wrong.find(hint(step.name, step.wrongKind) + "\n"), std::string::npos) << wrong;
    patchCopy(copy, step.name + std::string("/wrong.patch"), true);

    if (step.fault) {
        patchCopy(copy, step.name + std::string("/fault.patch"));
        const std::string file = std::string("src/") + step.fault->file;
        int line = lineWith(copy + "/" + file, step.fault->code);
        ASSERT_GT(line, 0) << step.fault->code;
        auto [faulty, passedFaulty] = check(copy, step.name);
        EXPECT_FALSE(passedFaulty);
        // The sentence first, then the hint, then the sanitizer's own words.
        EXPECT_TRUE(faulty.starts_with("not yet: the program wrote outside an array at " + file +
                                       ":" + std::to_string(line) + " " + step.fault->said + "\n" +
                                       hint(step.name, trace::Miss::Memory) +
                                       "\nThe sanitizer's report:\n"))
            << faulty;
        EXPECT_NE(faulty.find("runtime error: index "), std::string::npos) << faulty;
        patchCopy(copy, step.name + std::string("/fault.patch"), true);
    }

    patchCopy(copy, step.name + std::string("/solution.patch"));
    auto [solved, passed] = check(copy, step.name);
    EXPECT_TRUE(passed) << solved;
    EXPECT_EQ(solved, "passed\n");
    for (auto e = all.begin(); e != own; ++e) {
        auto [earlier, stillPasses] = check(copy, e->name);
        EXPECT_TRUE(stillPasses) << e->name << " after " << step.name << ":\n" << earlier;
    }
}

// A check is of behaviour, not of text: the solution written another way, with a helper of the
// learner's own and a comment, still passes.
TEST(Exercise, ASolutionWrittenAnotherWayStillPasses)
{
    const std::string copy = freshCopy();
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
    auto [said, passed] = check(copy, "release");
    EXPECT_TRUE(passed) << said;
}

// --watch checks again on each save, and Ctrl+C ends it.
TEST(Exercise, WatchingChecksAgainOnEachSave)
{
    const std::string copy = freshCopy();
    Program run({.args = {"check", "--watch", "release"},
                 .executable = copy + "/tools/exercise",
                 .ownGroup = true});
    run.linesThrough("not yet: ", timeout(milliseconds(300000)));
    run.linesThrough("== save a file in src/ to check again");
    patchCopy(copy, "release/solution.patch");
    run.linesThrough("== mouse.cpp changed: checking release again");
    run.linesThrough("passed", timeout(milliseconds(60000)));
    pid_t group = run.pid();
    run.interrupt();
    EXPECT_EQ(run.wait().describe(), "exit status 130") << run.traceText() << run.errors();
    EXPECT_EQ(::kill(-group, 0), -1) << "a process of the watch is left running";
}

// The list, with no argument or `list`: every exercise in the catalogue's order, which pass,
// and the first that does not as the next. A later exercise checked on the program as it is
// names the first exercise of the path, and its check counts for the list too.
TEST(Exercise, TheListShowsTheOrderWhatPassesAndWhatIsNext)
{
    const std::string copy = freshCopy();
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

    auto [scale, passedScale] = check(copy, "scale");
    EXPECT_FALSE(passedScale);
    EXPECT_TRUE(scale.starts_with("not yet: scale builds on release, which does not pass yet: "
                                  "check it first with tools/exercise check release\n"
                                  "What scale found: after `click 60 60`, "))
        << scale;
    EXPECT_EQ(scale.find("Hint: "), std::string::npos) << scale;
    std::vector<std::string> lines = listed({"list"});
    ASSERT_GE(lines.size(), 6u);
    EXPECT_TRUE(lines[0].starts_with("> release ") && lines[0].ends_with("  not yet (next)"))
        << lines[0];
    EXPECT_TRUE(lines[5].starts_with("  scale ") && lines[5].ends_with("  not yet")) << lines[5];

    patchCopy(copy, "release/solution.patch");
    auto [release, passedRelease] = check(copy, "release");
    EXPECT_TRUE(passedRelease) << release;
    lines = listed({"list"});
    ASSERT_GE(lines.size(), 8u);
    EXPECT_TRUE(lines[0].starts_with("  release ") && lines[0].ends_with("  passed")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("> eight-points ") &&
                lines[1].ends_with("  not checked (next)"))
        << lines[1];
    EXPECT_EQ(lines[7], "Next: eight-points. Each builds on those above it.");
}

using trace::Miss;

INSTANTIATE_TEST_SUITE_P(
    Exercises, Path,
    testing::Values(
        Step{"release",
             "after `click 40 250`, the program wrote nothing more before `click 100 60`; "
             "expected `released 40 250`",
             Miss::Missing,
             "after `rclick 150 150`, the program wrote `released 150 150`; expected nothing "
             "more before `release left 220 120`",
             Miss::Extra, std::nullopt},
        Step{"eight-points",
             "after `click 220 120`, the program wrote `display() called...`; expected "
             "`220 120 -> 220 180`",
             Miss::Missing,
             "after `click 150 250`, the program wrote `150 250 -> 150 50`; expected "
             "`released 150 250`",
             Miss::Extra,
             Fault{"mouse.cpp", "pointX[pointCount] = x;",
                   "(pointX[5]), after `click 220 120`: `pointX` has 5 slots, 0 to 4"}},
        Step{"undo",
             "at `shot two.png`, expected dots at (40, 50) and (150, 240), joined in that order "
             "by a line (x from the left, y up from the bottom); the picture shows no dot",
             Miss::Picture,
             "at `shot none.png`, expected no dot (x from the left, y up from the bottom); the "
             "picture shows a dot at (40, 50)",
             Miss::Picture,
             Fault{"mouse.cpp", "pointX[pointCount] = x;",
                   "(pointX[-1]), after `click 100 100`: `pointX` has 8 slots, 0 to 7"}},
        Step{"clear-key",
             "after `type c`, the program wrote nothing more before `shot cleared.png`; "
             "expected `display() called...`",
             Miss::Missing,
             "after `type x`, the program wrote `display() called...`; expected nothing more "
             "before `type c`",
             Miss::Extra, std::nullopt},
        Step{"drag",
             "after `move 100 100`, the program wrote nothing more before `move 150 200`; "
             "expected `display() called...`",
             Miss::Missing,
             "at `shot dragged.png`, expected dots at (200, 200) and (150, 100), joined in that "
             "order by a line (x from the left, y up from the bottom); the picture shows dots at "
             "(150, 100) and (50, 250)",
             Miss::Picture,
             Fault{"mouse.cpp", "pointX[pointCount - 1] = x;",
                   "(pointX[-1]), after `move 120 120`: `pointX` has 8 slots, 0 to 7"}},
        Step{"scale",
             "at `shot wide.png`, expected dots at (90, 120) and (360, 30), joined in that order "
             "by a line (x from the left, y up from the bottom); the picture shows a dot at "
             "(240, 60)",
             Miss::Picture,
             "at `shot wide.png`, expected dots at (90, 120) and (360, 30), joined in that order "
             "by a line (x from the left, y up from the bottom); the picture shows dots at (60, ",
             Miss::Picture, std::nullopt}),
    [](const testing::TestParamInfo<Step>& info) {
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

} // namespace
