// Probes for the drawn scene. A 5-pixel point on a pixel corner covers a 5x5 square whose
// placement is implementation-defined within one pixel; lines may stray one pixel either way.
#include "picture.h"

#include "src/config.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace desktop {

Image::Image(int width, int height, std::vector<Rgb> topDownPixels, int windowHeight)
    : width_(width), height_(height), windowHeight_(windowHeight < 0 ? height : windowHeight),
      pixels_(std::move(topDownPixels))
{
}

Rgb Image::glPixel(int x, int y) const
{
    return pixels_[static_cast<size_t>((windowHeight_ - 1 - y) * width_ + x)];
}

namespace {

// Allow a little slack so that a driver that dithers still passes.
bool near(Rgb p, const float (&colour)[3])
{
    auto channel = [](std::uint8_t value, float wanted) {
        return std::abs(value - static_cast<int>(std::lround(wanted * 255))) < 55;
    };
    return channel(p.r, colour[0]) && channel(p.g, colour[1]) && channel(p.b, colour[2]);
}

} // namespace

bool isRed(Rgb p)
{
    return near(p, DOT_COLOUR);
}
bool isGreen(Rgb p)
{
    return near(p, LINE_COLOUR);
}
bool isBlack(Rgb p)
{
    return p.r < 40 && p.g < 40 && p.b < 40;
}

namespace {

std::string where(int x, int y)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

double distanceToSegment(double px, double py, Point a, Point b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

bool anyGreenNear(const Image& image, double x, double y)
{
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    for (int j = cy - 1; j <= cy + 1; j++) {
        for (int i = cx - 1; i <= cx + 1; i++) {
            if (image.contains(i, j) && isGreen(image.glPixel(i, j))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::string sceneProblems(const Image& image, const std::vector<Point>& points)
{
    // Pixels that a dot's square may cover, in either placement: [x - 3, x + 1] or
    // [x - 2, x + 2]. Pixels that it always covers: [x - 2, x + 1].
    auto reachedByDot = [&](int i, int j, const Point* except) {
        for (const Point& p : points) {
            if (&p != except && i >= p.x - 3 && i <= p.x + 2 && j >= p.y - 3 && j <= p.y + 2) {
                return true;
            }
        }
        return false;
    };
    auto nearSegment = [&](double x, double y, double distance, size_t except) {
        for (size_t k = 1; k < points.size(); k++) {
            if (k != except && distanceToSegment(x, y, points[k - 1], points[k]) < distance) {
                return true;
            }
        }
        return false;
    };

    std::ostringstream problems;
    for (const Point& p : points) {
        for (int j = p.y - 2; j <= p.y + 1; j++) {
            for (int i = p.x - 2; i <= p.x + 1; i++) {
                if (image.contains(i, j) && !isRed(image.glPixel(i, j))) {
                    problems << "no red at " << where(i, j) << " in the dot at " << where(p.x, p.y)
                             << "\n";
                }
            }
        }
        // Nowhere that a square 5 pixels across cannot reach.
        for (int d = -4; d <= 3; d++) {
            for (Point q : {Point{p.x - 4, p.y + d}, Point{p.x + 3, p.y + d},
                            Point{p.x + d, p.y - 4}, Point{p.x + d, p.y + 3}}) {
                if (image.contains(q.x, q.y) && isRed(image.glPixel(q.x, q.y)) &&
                    !reachedByDot(q.x, q.y, &p)) {
                    problems << "red at " << where(q.x, q.y) << ", beyond the dot at "
                             << where(p.x, p.y) << "\n";
                }
            }
        }
    }
    auto clearOfDots = [&](double x, double y) {
        int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
        for (int dj = -2; dj <= 2; dj++) {
            for (int di = -2; di <= 2; di++) {
                if (reachedByDot(i + di, j + dj, nullptr)) {
                    return false;
                }
            }
        }
        return image.contains(i, j);
    };
    for (size_t k = 1; k < points.size(); k++) {
        Point a = points[k - 1], b = points[k];
        double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
        if (clearOfDots(mx, my) && !anyGreenNear(image, mx, my)) {
            problems << "no green in the middle of the segment " << where(a.x, a.y) << " to "
                     << where(b.x, b.y) << "\n";
        }
    }
    if (points.size() >= 3) {
        Point a = points.back(), b = points.front();
        double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
        if (clearOfDots(mx, my) && !nearSegment(mx, my, 4, 0) && anyGreenNear(image, mx, my)) {
            problems << "green in the middle of " << where(a.x, a.y) << " to " << where(b.x, b.y)
                     << ": the strip must not be closed\n";
        }
    }
    // Background: every pixel well away from all dots and all segments is black.
    for (int j = 0; j < image.windowHeight(); j++) {
        for (int i = 0; i < image.width(); i++) {
            if (!image.contains(i, j)) {
                continue;
            }
            double cx = i + 0.5, cy = j + 0.5;
            bool near = nearSegment(cx, cy, 3, 0);
            for (size_t k = 0; k < points.size() && !near; k++) {
                near = std::abs(cx - points[k].x) < 6 && std::abs(cy - points[k].y) < 6;
            }
            if (!near && !isBlack(image.glPixel(i, j))) {
                Rgb c = image.glPixel(i, j);
                problems << "background at " << where(i, j) << " is not black but rgb(" << int(c.r)
                         << ", " << int(c.g) << ", " << int(c.b) << ")\n";
                return problems.str(); // one is enough
            }
        }
    }
    return problems.str();
}

} // namespace desktop
