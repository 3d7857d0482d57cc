// Benchmark: glut-events beside the toolkit-free floor (bench/floor), on a private Xvfb,
// alternating program and floor round by round so that drift of the machine cancels out.
// Prints one table of medians and the ratio program/floor.
//   glut-events-bench [--rounds N] [--quick]
#include "desktop/program.h"
#include "desktop/xclient.h"
#include "desktop/xvfb.h"
#include "src/config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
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

std::string clickLine(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y) + " -> " + std::to_string(x) + " " +
           std::to_string(WINDOW_HEIGHT - y);
}

// The next line that is not a redraw, which must be `expected`.
void expectTraced(Program& p, const std::string& expected)
{
    std::string line = p.traced(1).front();
    if (line != expected) {
        throw std::runtime_error("expected \"" + expected + "\", read \"" + line + "\"");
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
    Window w = x.programWindow();
    Geometry at = x.geometry(w);

    // Click latency: from sending a press to reading its line. Right clicks empty the store
    // whenever it is full (MAX_POINTS); they and the releases are not timed.
    std::vector<double> latencies;
    for (int i = 0; i < s.presses; i++) {
        int px = 10 + (i * 37) % (WINDOW_WIDTH - 20), py = 10 + (i * 53) % (WINDOW_HEIGHT - 20);
        x.queuePointer(at, px, py);
        x.sync();
        // Time for the last click's redraws, so that the press finds the program waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto sent = Clock::now();
        x.queueButton(1, true);
        x.flush();
        expectTraced(p, clickLine(px, py));
        latencies.push_back(micros(Clock::now() - sent));
        x.queueButton(1, false);
        if (i % MAX_POINTS == MAX_POINTS - 1) {
            x.queueButton(3, true);
            x.queueButton(3, false);
        }
    }
    f[figureNames[1]] = percentile(latencies, 0.5);
    f[figureNames[2]] = percentile(latencies, 0.99);

    // Throughput: a flood of clicks, from the first sent to the last traced.
    std::vector<std::string> expected;
    auto floodStart = Clock::now();
    for (int i = 0; i < s.flood; i++) {
        int px = (i * 37) % WINDOW_WIDTH, py = (i * 101 + 7) % WINDOW_HEIGHT;
        x.queueClick(at, px, py);
        expected.push_back(clickLine(px, py));
        if (i % MAX_POINTS == MAX_POINTS - 1) {
            x.queueButton(3, true);
            x.queueButton(3, false);
        }
    }
    x.flush();
    if (p.traced(expected.size()) != expected) {
        throw std::runtime_error(executable + ": the flood's trace is wrong");
    }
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

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            s.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--quick")) {
            s = {1, 50, 500, std::chrono::seconds(1)};
        } else {
            std::cerr << "usage: " << argv[0] << " [--rounds N] [--quick]\n";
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

        std::printf("glut-events benchmark: %d round(s), %ld cores, %lld s idle, medians\n\n",
                    s.rounds, ::sysconf(_SC_NPROCESSORS_ONLN),
                    static_cast<long long>(s.idle.count()));
        std::printf("| %-32s | %10s | %10s | %6s |\n", "figure", "program", "floor", "ratio");
        std::printf("|%s|%s|%s|%s|\n", std::string(34, '-').c_str(), std::string(12, '-').c_str(),
                    std::string(12, '-').c_str(), std::string(8, '-').c_str());
        for (const char* name : figureNames) {
            double a = median(program[name]), b = median(floor[name]);
            std::string ratio = b > 0 ? number(a / b) : (a == 0 ? "-" : "inf");
            std::printf("| %-32s | %10s | %10s | %6s |\n", name, number(a).c_str(),
                        number(b).c_str(), ratio.c_str());
        }
        std::printf("| %-32s | %10s | %10s | %6s |\n", "X round trip p50 (us)",
                    number(median(rtt50)).c_str(), "", "");
        std::printf("| %-32s | %10s | %10s | %6s |\n", "X round trip p99 (us)",
                    number(median(rtt99)).c_str(), "", "");
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
