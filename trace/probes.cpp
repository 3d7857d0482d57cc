// SPDX-License-Identifier: MIT
// Probes for the drawn scene, from the rule table in probes.h. A point on a pixel corner
// covers a square whose placement is implementation-defined within one pixel; lines may stray
// one pixel either way.
#include "probes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace trace {

namespace {

// The colour slack and the darkness of black do not depend on the dot's size.
const ProbeRules anyRules = rulesForDots(1);

// Compares a pixel's bytes with a colour given as fractions. All three channels must agree, so one
// channel far off is enough to refuse the pixel.
bool near(Rgb p, const std::array<float, 3>& colour)
{
    auto channel = [](std::uint8_t value, float wanted) {
        // The bound is strict: with a slack of 55, a difference of 54 passes and 55 does not. A
        // wanted 1.0 becomes 255 and accepts 201 to 255; 0.5 becomes 128 and accepts 74 to 182.
        return std::abs(value - static_cast<int>(std::lround(wanted * 255))) < anyRules.colourSlack;
    };
    return channel(p.r, colour[0]) && channel(p.g, colour[1]) && channel(p.b, colour[2]);
}

} // namespace

bool isRed(Rgb p, const SceneSettings& settings)
{
    return near(p, settings.dotColour);
}
bool isGreen(Rgb p, const SceneSettings& settings)
{
    return near(p, settings.lineColour);
}
bool isBlack(Rgb p)
{
    // With dark at 40, each channel may be 0 to 39.
    return p.r < anyRules.dark && p.g < anyRules.dark && p.b < anyRules.dark;
}

namespace {

std::string where(Point p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Distance from a point to the nearest place on the segment, ends included, not to the endless
// line through it.
double distanceToSegment(double px, double py, Point a, Point b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // t is how far along a to b the nearest place lies, held to 0 to 1. For a = (0, 0), b = (10,
    // 0) and the point (13, 4), t is 1.3, cut to 1, and the distance is that to b, 5. Equal ends
    // would divide by zero, so t is then 0 and the distance is that to a.
    double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

} // namespace

std::vector<Probe> sceneProbes(const std::vector<Point>& points, int width, int windowHeight,
                               int visibleHeight, const ProbeRules& r)
{
    // Must agree with Image::contains, since sceneProblems reads pixels at these places unchecked.
    // With 500 of 600 rows seen, y = 100 is row 499 and seen, while y = 99 is not.
    auto contains = [&](int x, int y) {
        int row = windowHeight - 1 - y;
        return x >= 0 && x < width && row >= 0 && row < visibleHeight;
    };
    auto reachedByDot = [&](int i, int j, const Point* except) {
        for (const Point& p : points) {
            // The dot left out is known by its address, not its position, so a second dot at the
            // same place still counts as another one.
            if (&p != except && i >= p.x + r.reachLow && i <= p.x + r.reachHigh &&
                j >= p.y + r.reachLow && j <= p.y + r.reachHigh) {
                return true;
            }
        }
        return false;
    };
    auto nearSegment = [&](double x, double y, double distance) {
        for (size_t k = 1; k < points.size(); k++) {
            if (distanceToSegment(x, y, points[k - 1], points[k]) < distance) {
                return true;
            }
        }
        return false;
    };
    // The middle pixel of a to b, if it is seen and clear of every dot's reach.
    auto middle = [&](Point a, Point b, Point& at) {
        // Halving as a double and taking the floor rounds negative sums down too: -3 gives -2,
        // where integer division would give -1.
        at = {static_cast<int>(std::floor((a.x + b.x) / 2.0)),
              static_cast<int>(std::floor((a.y + b.y) / 2.0))};
        for (int dj = -r.middleClearance; dj <= r.middleClearance; dj++) {
            for (int di = -r.middleClearance; di <= r.middleClearance; di++) {
                if (reachedByDot(at.x + di, at.y + dj, nullptr)) {
                    return false;
                }
            }
        }
        return contains(at.x, at.y);
    };

    std::vector<Probe> probes;
    for (const Point& p : points) {
        // For dots of size 5 this runs from -2 to 1, the 16 pixels red under either placement. For
        // size 1 the range is empty, and the Across and Tall counts alone check the dot.
        for (int j = p.y + r.coveredLow; j <= p.y + r.coveredHigh; j++) {
            for (int i = p.x + r.coveredLow; i <= p.x + r.coveredHigh; i++) {
                if (contains(i, j)) {
                    probes.push_back({Probe::Red, {i, j}, p, p});
                }
            }
        }
        for (int j = p.y + r.beyondLow; j <= p.y + r.beyondHigh; j++) {
            for (int i = p.x + r.beyondLow; i <= p.x + r.beyondHigh; i++) {
                bool ring = i == p.x + r.beyondLow || i == p.x + r.beyondHigh ||
                            j == p.y + r.beyondLow || j == p.y + r.beyondHigh;
                // Another dot may rightly paint this dot's ring red, so such pixels are skipped.
                if (ring && contains(i, j) && !reachedByDot(i, j, &p)) {
                    probes.push_back({Probe::NotRed, {i, j}, p, p});
                }
            }
        }
        // The dot's width and height, where no other dot reaches the row or column counted.
        bool rowClear = true, columnClear = true;
        // The whole reach has to be in view and free of other dots, because redOverReach reads it
        // without bounds checks and counts any red it meets. Two dots at one point therefore get
        // neither count.
        for (int k = r.reachLow; k <= r.reachHigh; k++) {
            rowClear = rowClear && contains(p.x + k, p.y) && !reachedByDot(p.x + k, p.y, &p);
            columnClear = columnClear && contains(p.x, p.y + k) && !reachedByDot(p.x, p.y + k, &p);
        }
        if (rowClear) {
            probes.push_back({Probe::Across, {p.x + r.reachLow, p.y}, p, p});
        }
        if (columnClear) {
            probes.push_back({Probe::Tall, {p.x, p.y + r.reachLow}, p, p});
        }
    }
    Point at;
    for (size_t k = 1; k < points.size(); k++) {
        if (middle(points[k - 1], points[k], at)) {
            probes.push_back({Probe::Green, at, points[k - 1], points[k]});
        }
    }
    // With two points the closing segment would lie on the drawn one, so there is nothing to tell
    // apart.
    if (points.size() >= 3) {
        Point a = points.back(), b = points.front();
        if (middle(a, b, at) &&
            !nearSegment((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, r.openClearance)) {
            probes.push_back({Probe::NoGreen, at, a, b});
        }
    }
    for (int j = 0; j < windowHeight; j++) {
        for (int i = 0; i < width; i++) {
            if (!contains(i, j)) {
                continue;
            }
            double cx = i + 0.5, cy = j + 0.5;
            bool near = nearSegment(cx, cy, r.backgroundFromSegment);
            for (size_t k = 0; k < points.size() && !near; k++) {
                // Both axes must be close for a pixel to count as near. For size 5 the bound is 6:
                // beside a dot at x = 100, the centre 105.5 is near and 106.5 is not.
                near = std::abs(cx - points[k].x) < r.backgroundFromDot &&
                       std::abs(cy - points[k].y) < r.backgroundFromDot;
            }
            if (!near) {
                // Background probes go in after all the others, which lets sceneProblems stop at
                // the first bad one without losing a message about a dot or segment.
                probes.push_back({Probe::Black, {i, j}, {}, {}});
            }
        }
    }
    return probes;
}

std::string sceneProblems(const Image& image, const std::vector<Point>& points,
                          const SceneSettings& settings)
{
    const ProbeRules r = rulesForDots(settings.dotSize);
    auto greenWithinSlack = [&](Point at) {
        for (int j = at.y - r.lineSlack; j <= at.y + r.lineSlack; j++) {
            for (int i = at.x - r.lineSlack; i <= at.x + r.lineSlack; i++) {
                // The probed pixel is in view but its neighbours may not be, hence the contains
                // test before each read.
                if (image.contains(i, j) && isGreen(image.glPixel(i, j), settings)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The red pixels from `at` over a dot's reach, along x or y.
    auto redOverReach = [&](Point at, int dx, int dy) {
        int red = 0;
        // For size 5 this looks at six pixels, of which five must be red; the odd one may be at
        // either end.
        for (int k = 0; k <= r.reachHigh - r.reachLow; k++) {
            red += isRed(image.glPixel(at.x + k * dx, at.y + k * dy), settings) ? 1 : 0;
        }
        return red;
    };
    const int dotSize = r.size;
    std::ostringstream problems;
    for (const Probe& probe :
         sceneProbes(points, image.width(), image.windowHeight(), image.visibleHeight(), r)) {
        // The two green kinds do their own search around the place, so they get a dummy colour
        // that their cases never read.
        Rgb c = probe.kind == Probe::Green || probe.kind == Probe::NoGreen
                    ? Rgb{}
                    : image.glPixel(probe.at.x, probe.at.y);
        int red = 0;
        switch (probe.kind) {
        case Probe::Across:
            if ((red = redOverReach(probe.at, 1, 0)) != dotSize) {
                problems << "the dot at " << where(probe.from) << " is " << red
                         << " pixels across, not " << dotSize << "\n";
            }
            break;
        case Probe::Tall:
            if ((red = redOverReach(probe.at, 0, 1)) != dotSize) {
                problems << "the dot at " << where(probe.from) << " is " << red
                         << " pixels tall, not " << dotSize << "\n";
            }
            break;
        case Probe::Red:
            if (!isRed(c, settings)) {
                problems << "no red at " << where(probe.at) << " in the dot at "
                         << where(probe.from) << "\n";
            }
            break;
        case Probe::NotRed:
            if (isRed(c, settings)) {
                problems << "red at " << where(probe.at) << ", beyond the dot at "
                         << where(probe.from) << "\n";
            }
            break;
        case Probe::Green:
            if (!greenWithinSlack(probe.at)) {
                problems << "no green in the middle of the segment " << where(probe.from) << " to "
                         << where(probe.to) << "\n";
            }
            break;
        case Probe::NoGreen:
            if (greenWithinSlack(probe.at)) {
                problems << "green in the middle of " << where(probe.from) << " to "
                         << where(probe.to) << ": the strip must not be closed\n";
            }
            break;
        case Probe::Black:
            if (!isBlack(c)) {
                // The casts make the stream print numbers; a uint8_t would come out as a
                // character.
                problems << "background at " << where(probe.at) << " is not black but rgb("
                         << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")\n";
                return problems.str(); // one is enough
            }
            break;
        }
    }
    return problems.str();
}

} // namespace trace
