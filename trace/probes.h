// SPDX-License-Identifier: MIT
// The probes that check a drawn scene on any conforming OpenGL, for the settings of the build
// that drew it: centres of dots, beyond the dots, middles of segments away from dots, and
// background far from everything.
#pragma once

#include "picture.h"

#include <array>
#include <string>
#include <vector>

namespace trace {

// What the scene's look depends on: the settings of the program that drew it (src/config.h),
// given at run time, so that the page probes with those of the build it checks.
struct SceneSettings {
    float dotSize;
    std::array<float, 3> dotColour; // red, green and blue, each from 0 to 1
    std::array<float, 3> lineColour;
};

// Where a drawn scene is probed and what the probes must see: the one table of these rules.
struct ProbeRules {
    // A point of `size` pixels on the pixel corner (x, y) covers a square of that side placed
    // within one pixel: always x + [coveredLow, coveredHigh] (and likewise in y), at most
    // x + [reachLow, reachHigh]. The square ring at [beyondLow, beyondHigh] is beyond every
    // placement.
    int size, coveredLow, coveredHigh, reachLow, reachHigh, beyondLow, beyondHigh;
    // A segment's middle pixel is probed where the square of this half-width around it is out
    // of every dot's reach; lines may stray, so green must be within lineSlack pixels of it.
    int middleClearance, lineSlack;
    // The strip is open: the middle of last-to-first, where that clearance holds and it is at
    // least this far from every drawn segment, must have no green within lineSlack.
    double openClearance;
    // Background: pixel centres at least this far from every segment and, on one axis or the
    // other, from every dot must be black.
    double backgroundFromSegment, backgroundFromDot;
    // Colours: red and green are the dots' and the line's (the settings), each channel within
    // colourSlack of them, so that a driver that dithers passes; black, OpenGL's initial clear
    // colour, which the program keeps, is every channel below dark.
    int colourSlack, dark;
};

// The rules for dots of this size: OpenGL draws a point at its size rounded to a whole pixel,
// at least one; the square's first pixel is x - size / 2, or the one before it.
constexpr ProbeRules rulesForDots(float dotSize)
{
    int size = dotSize < 1.5f ? 1 : static_cast<int>(dotSize + 0.5f);
    int half = size / 2;
    return {.size = size,
            .coveredLow = -half,
            .coveredHigh = size - half - 2,
            .reachLow = -half - 1,
            .reachHigh = size - half - 1,
            .beyondLow = -half - 2,
            .beyondHigh = size - half,
            .middleClearance = 2,
            .lineSlack = 1,
            .openClearance = 4.0,
            .backgroundFromSegment = 3.0,
            .backgroundFromDot = half + 4.0,
            .colourSlack = 55,
            .dark = 40};
}

// "Red" and "green" are the dots' and the line's colours of these settings.
bool isRed(Rgb p, const SceneSettings& settings);
bool isGreen(Rgb p, const SceneSettings& settings);
bool isBlack(Rgb p);

// One place to look at and what it must show. Red, NotRed and Black look at one pixel;
// Green and NoGreen search the pixels within lineSlack of it. Across and Tall count the red
// pixels of the row or column through a dot, from `at` over the dot's reach: wherever the
// square lies, exactly the rules' size of them are red.
struct Probe {
    enum Kind { Red, NotRed, Green, NoGreen, Black, Across, Tall } kind;
    Point at;
    Point from, to; // the dot (from), or the segment's ends; unused for Black
};

// The probes for a scene of these dots joined in order by an open line strip, in a window
// width x windowHeight of which the top visibleHeight rows are seen: each dot's covered
// pixels, the ring beyond it, the middle of each segment and of the missing closing one, and
// the background. Only places that no other dot or segment reaches are probed.
std::vector<Probe> sceneProbes(const std::vector<Point>& points, int width, int windowHeight,
                               int visibleHeight, const ProbeRules& rules);

// What is wrong with the picture for a scene of these dots joined in order by a line strip,
// or "" if it shows exactly that: a red dot of the settings' size across and tall at each
// point, green along each segment, no segment from the last point back to the first, black
// everywhere else. One line for each failed probe, except that the first failed background
// probe ends it.
std::string sceneProblems(const Image& image, const std::vector<Point>& points,
                          const SceneSettings& settings);

} // namespace trace
