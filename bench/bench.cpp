// SPDX-License-Identifier: MIT
// Benchmark: glut-events beside the toolkit-free floor (bench/floor), on a private Xvfb,
// alternating program and floor round by round so that drift of the machine cancels out.
// Prints one table of medians and the ratio program/floor; --write also writes it to
// bench/results/program-and-floor.md.
//   glut-events-bench [--rounds N] [--quick] [--write]
#include "bench/results.h"
#include "desktop/program_process.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "play.h"
#include "src/config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace desktop;
using std::chrono::duration;

namespace {

struct Settings {
    int rounds = 3;
    int presses = 500;
    int flood = 10000;
    std::chrono::seconds idle{10};
};

using Figures = std::map<std::string, double>;

// The figures, in the order the table shows them.
const char* const figureNames[] = {
    "start-up to first display (ms)", "click latency p50 (us)", "click latency p99 (us)",
    "throughput (presses/s)",         "idle CPU (ms)",          "peak resident memory (MiB)"};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

double micros(Clock::duration d)
{
    return duration<double, std::micro>(d).count();
}

// The next lines that are not redraws, which must be the expected ones.
void expectTraced(Program& p, const std::string& executable, const model::ExpectedTrace& expected)
{
    std::string difference = expected.firstDifference(model::tracedLines(p));
    if (!difference.empty()) {
        throw std::runtime_error(executable +
                                 " did not write what the model expects: " + difference);
    }
}

// Queues a left click at (px, py), then a right click there if the model's store is full, so
// that every left press is recorded; the lines they must write go to `expected`.
void queueClick(model::Player& player, model::Model& state, model::ExpectedTrace& expected, int px,
                int py)
{
    for (unsigned int button : {1u, 3u}) {
        if (button == 3 && state.dots().size() < static_cast<size_t>(MAX_POINTS)) {
            break;
        }
        for (auto kind : {model::Event::Press, model::Event::Release}) {
            model::Event e{kind, button, {}, px, py};
            player.queue(e);
            expected.play(state, e);
        }
    }
}

Figures measure(const std::string& executable, const Settings& s)
{
    Figures f;
    auto start = Clock::now();
    Program p({.display = server().name(), .executable = executable});
    p.linesUntil("display() called...");
    f[figureNames[0]] = duration<double, std::milli>(Clock::now() - start).count();

    XClient x(server().name());
    Window w = x.programWindow(p.pid());
    Geometry at = x.geometry(w);

    // Click latency: from sending a press to reading its line. The releases and the right
    // clicks that empty the store are not timed.
    model::Model state;
    std::vector<double> latencies;
    for (int i = 0; i < s.presses; i++) {
        int px = 10 + (i * 37) % (WINDOW_WIDTH - 20), py = 10 + (i * 53) % (WINDOW_HEIGHT - 20);
        x.queuePointer(at, px, py);
        x.sync();
        // Time for the last click's redraws, so that the press finds the program waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        model::ExpectedTrace press;
        press.play(state, {model::Event::Press, 1, {}, px, py});
        if (press.size() != 1) {
            throw std::runtime_error("a timed press must write one line; the model expects " +
                                     std::to_string(press.size()));
        }
        auto sent = Clock::now();
        x.queueButton(1, true);
        x.flush();
        expectTraced(p, executable, press);
        latencies.push_back(micros(Clock::now() - sent));

        model::ExpectedTrace rest;
        rest.play(state, {model::Event::Release, 1, {}, px, py});
        x.queueButton(1, false);
        if (state.dots().size() == static_cast<size_t>(MAX_POINTS)) {
            for (auto kind : {model::Event::Press, model::Event::Release}) {
                rest.play(state, {kind, 3, {}, px, py});
                x.queueButton(3, kind == model::Event::Press);
            }
        }
        expectTraced(p, executable, rest);
    }
    f[figureNames[1]] = percentile(latencies, 0.5);
    f[figureNames[2]] = percentile(latencies, 0.99);

    // Throughput: a flood of clicks, from the first sent to the last traced.
    model::Player player(x, w);
    model::ExpectedTrace expected;
    auto floodStart = Clock::now();
    for (int i = 0; i < s.flood; i++) {
        queueClick(player, state, expected, (i * 37) % WINDOW_WIDTH, (i * 101 + 7) % WINDOW_HEIGHT);
    }
    x.flush();
    expectTraced(p, executable, expected);
    f[figureNames[3]] = s.flood / duration<double>(Clock::now() - floodStart).count();

    // Idle: CPU time used while nothing happens (redraws still owed are allowed to finish).
    x.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto before = p.cpuTime();
    std::this_thread::sleep_for(s.idle);
    f[figureNames[4]] = static_cast<double>((p.cpuTime() - before).count()) / 1000.0;

    f[figureNames[5]] = static_cast<double>(p.peakResidentKiB()) / 1024.0;

    x.movePointer(w, 150, 150);
    x.tap("Escape");
    p.linesUntil("escape pressed");
    ExitStatus status = p.wait();
    if (!status.exited || status.code != 0) {
        throw std::runtime_error(executable + " ended with " + status.describe());
    }
    return f;
}

// XSync round trips on the same server, for context.
std::pair<double, double> roundTrip()
{
    XClient x(server().name());
    std::vector<double> times;
    for (int i = 0; i < 2000; i++) {
        auto t = Clock::now();
        x.sync();
        times.push_back(micros(Clock::now() - t));
    }
    return {percentile(times, 0.5), percentile(times, 0.99)};
}

double median(std::vector<double> v)
{
    return percentile(std::move(v), 0.5);
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : "%.2f", v);
    return text;
}

std::string row(const std::string& figure, const std::string& program, const std::string& floor,
                const std::string& ratio)
{
    char text[128];
    std::snprintf(text, sizeof text, "| %-32s | %10s | %10s | %6s |\n", figure.c_str(),
                  program.c_str(), floor.c_str(), ratio.c_str());
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Run run = bench::startRun(argc, argv);
    Settings s;
    bool write = false;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            s.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--quick")) {
            s = {1, 50, 500, std::chrono::seconds(1)};
        } else if (!std::strcmp(argv[i], "--write")) {
            write = true;
        } else {
            std::cerr << "usage: " << argv[0] << " [--rounds N] [--quick] [--write]\n";
            return 2;
        }
    }
    try {
        std::map<std::string, std::vector<double>> program, floor;
        std::vector<double> rtt50, rtt99;
        for (int r = 0; r < s.rounds; r++) {
            std::cerr << "round " << r + 1 << " of " << s.rounds << "\n";
            for (auto& [name, value] : measure(GLUT_EVENTS_PROGRAM, s)) {
                program[name].push_back(value);
            }
            for (auto& [name, value] : measure(GLUT_EVENTS_FLOOR, s)) {
                floor[name].push_back(value);
            }
            auto [p50, p99] = roundTrip();
            rtt50.push_back(p50);
            rtt99.push_back(p99);
        }

        std::string table = row("figure", "program", "floor", "ratio");
        table += "|" + std::string(34, '-') + "|" + std::string(12, '-') + "|" +
                 std::string(12, '-') + "|" + std::string(8, '-') + "|\n";
        for (const char* name : figureNames) {
            double a = median(program[name]), b = median(floor[name]);
            std::string ratio = b > 0 ? number(a / b) : (a == 0 ? "-" : "inf");
            table += row(name, number(a), number(b), ratio);
        }
        table += row("X round trip p50 (us)", number(median(rtt50)), "", "");
        table += row("X round trip p99 (us)", number(median(rtt99)), "", "");
        const std::string summary = std::to_string(s.rounds) + " round(s), " +
                                    std::to_string(s.idle.count()) + " s idle, medians";
        std::printf("glut-events benchmark: %s\n\n%s", summary.c_str(), table.c_str());
        if (write) {
            bench::writeResults(
                GLUT_EVENTS_RESULTS_DIR "/program-and-floor.md",
                "glut-events beside the toolkit-free floor", run,
                summary + ":\n\n" + table +
                    "\nGoal: the floor's figures, so that what the program costs is what the "
                    "toolkit costs and no more.\n");
        }
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
