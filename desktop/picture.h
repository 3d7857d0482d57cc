// A captured picture and the probes that check a drawn scene on any conforming OpenGL:
// centres of dots, beyond the dots, middles of segments away from dots, and background far
// from everything.
#pragma once

#include "src/config.h"

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A point in drawing space: window pixels, origin at the bottom-left corner, y up.
struct Point {
    int x = 0, y = 0;
};

// Pixels of a window, addressed in drawing space: glPixel(0, 0) is the bottom-left pixel.
// A window larger than the screen is captured in part: its top-left width x height pixels.
class Image {
  public:
    Image() = default;
    // Pixels top row first, as X delivers them; windowHeight is the whole window's height.
    Image(int width, int height, std::vector<Rgb> topDownPixels, int windowHeight = -1);
    int width() const { return width_; }
    int visibleHeight() const { return height_; }
    int windowHeight() const { return windowHeight_; }
    bool contains(int x, int y) const
    {
        int row = windowHeight_ - 1 - y;
        return x >= 0 && x < width_ && row >= 0 && row < height_;
    }
    Rgb glPixel(int x, int y) const;

  private:
    int width_ = 0, height_ = 0, windowHeight_ = 0;
    std::vector<Rgb> pixels_;
};

// Where a drawn scene is probed and what the probes must see: the one table of these rules.
// The browser tests' probe (tests/web/scene.mjs) keeps a copy in its own language, which a
// test checks against this one (tests/scene_probes.cpp).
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
    // Colours: red and green are the dots' and the line's (src/config.h), each channel within
    // colourSlack of them, so that a driver that dithers passes; black, OpenGL's initial clear
    // colour, which the program keeps, is every channel below dark.
    int colourSlack, dark;
};

// The rules for dots of DOT_SIZE: OpenGL draws a point at its size rounded to a whole pixel,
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

inline constexpr ProbeRules probeRules = rulesForDots(DOT_SIZE);

bool isRed(Rgb p);
bool isGreen(Rgb p);
bool isBlack(Rgb p);

// One place to look at and what it must show. Red, NotRed and Black look at one pixel;
// Green and NoGreen search the pixels within lineSlack of it. Across and Tall count the red
// pixels of the row or column through a dot, from `at` over the dot's reach: wherever the
// square lies, exactly probeRules.size of them are red.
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
                               int visibleHeight);

// What is wrong with the picture for a scene of these dots joined in order by a line strip,
// or "" if it shows exactly that: a red dot probeRules.size pixels across and tall at each point,
// green along each segment, no segment from the last point back to the first, black everywhere
// else. One line for each failed probe, except that the first failed background probe ends it.
std::string sceneProblems(const Image& image, const std::vector<Point>& points);

} // namespace desktop
