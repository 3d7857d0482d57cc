// SPDX-License-Identifier: MIT
// The desktop tests' scene probes as JSON, for the test that checks the browser tests' copy of
// them (tests/page/scene.check.mjs): the rule table, how colours are told apart, and for a set
// of scenes every probe and what the probes find in pictures of one colour.
#include "probes.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace desktop;
using namespace probes;

namespace {

struct Scene {
    int width, height;
    std::vector<Point> points;
};

// Small windows keep the background's probes few; the shapes bring every rule into play:
// clipping at the edges, dots whose reach overlaps, segments near dots, a closing segment
// that is probed and one that is not, points outside the window.
const std::vector<Scene> scenes = {
    {40, 30, {}},
    {40, 30, {{20, 15}}},
    {40, 30, {{0, 30}}},
    {40, 30, {{50, 70}, {-10, -5}}},
    {80, 60, {{5, 5}, {70, 50}}},
    {60, 60, {{20, 20}, {23, 21}, {40, 40}}},
    {80, 60, {{10, 10}, {70, 10}, {40, 50}}},
    {120, 100, {{15, 15}, {105, 25}, {60, 50}, {105, 85}, {15, 90}}},
    {300, 300, {{40, 40}, {260, 60}, {150, 150}, {260, 250}, {40, 260}}},
};

// Near each side of every tolerance.
const std::vector<Rgb> colours = {
    {0, 0, 0},    {255, 0, 0},  {0, 255, 0},   {0, 0, 255}, {201, 59, 59}, {200, 0, 0},
    {255, 60, 0}, {255, 0, 60}, {59, 201, 59}, {0, 200, 0}, {60, 255, 0},  {0, 255, 60},
    {39, 39, 39}, {40, 0, 0},   {0, 40, 0},    {0, 0, 40},  {255, 255, 0}, {128, 128, 128}};

const char* kindName(Probe::Kind kind)
{
    switch (kind) {
    case Probe::Red:
        return "red";
    case Probe::NotRed:
        return "notRed";
    case Probe::Green:
        return "green";
    case Probe::NoGreen:
        return "noGreen";
    case Probe::Black:
        return "black";
    case Probe::Across:
        return "across";
    case Probe::Tall:
        return "tall";
    }
    return "?";
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string rgb(Rgb c)
{
    return "[" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "]";
}

const char* boolean(bool b)
{
    return b ? "true" : "false";
}

} // namespace

int main()
{
    const ProbeRules& r = PROBE_RULES;
    std::ostringstream out;
    out << "{\"rules\":{\"size\":" << r.size << ",\"coveredLow\":" << r.coveredLow
        << ",\"coveredHigh\":" << r.coveredHigh << ",\"reachLow\":" << r.reachLow
        << ",\"reachHigh\":" << r.reachHigh << ",\"beyondLow\":" << r.beyondLow
        << ",\"beyondHigh\":" << r.beyondHigh << ",\"middleClearance\":" << r.middleClearance
        << ",\"lineSlack\":" << r.lineSlack << ",\"openClearance\":" << r.openClearance
        << ",\"backgroundFromSegment\":" << r.backgroundFromSegment
        << ",\"backgroundFromDot\":" << r.backgroundFromDot << ",\"colourSlack\":" << r.colourSlack
        << ",\"dark\":" << r.dark << "},\n\"colours\":[";
    for (size_t i = 0; i < colours.size(); i++) {
        Rgb c = colours[i];
        out << (i ? "," : "") << "{\"rgb\":" << rgb(c) << ",\"red\":" << boolean(isRed(c))
            << ",\"green\":" << boolean(isGreen(c)) << ",\"black\":" << boolean(isBlack(c)) << "}";
    }
    out << "],\n\"scenes\":[";
    for (size_t s = 0; s < scenes.size(); s++) {
        const Scene& scene = scenes[s];
        out << (s ? ",\n" : "") << "{\"width\":" << scene.width << ",\"height\":" << scene.height
            << ",\"points\":[";
        for (size_t i = 0; i < scene.points.size(); i++) {
            out << (i ? "," : "") << "{\"x\":" << scene.points[i].x
                << ",\"y\":" << scene.points[i].y << "}";
        }
        out << "],\"probes\":[";
        auto probes = sceneProbes(scene.points, scene.width, scene.height, scene.height);
        for (size_t i = 0; i < probes.size(); i++) {
            const Probe& p = probes[i];
            out << (i ? "," : "") << "[\"" << kindName(p.kind) << "\"," << p.at.x << "," << p.at.y
                << "," << p.from.x << "," << p.from.y << "," << p.to.x << "," << p.to.y << "]";
        }
        out << "],\"filled\":[";
        for (size_t i = 0; i < colours.size(); i++) {
            Image image(
                scene.width, scene.height,
                std::vector<Rgb>(static_cast<size_t>(scene.width * scene.height), colours[i]));
            std::istringstream problems(sceneProblems(image, scene.points));
            out << (i ? "," : "") << "{\"rgb\":" << rgb(colours[i]) << ",\"problems\":[";
            bool first = true;
            for (std::string line; std::getline(problems, line); first = false) {
                out << (first ? "" : ",") << quoted(line);
            }
            out << "]}";
        }
        out << "]}";
    }
    out << "]}\n";
    std::cout << out.str();
    return 0;
}
