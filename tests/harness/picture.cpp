// Probes for the drawn scene. A 5-pixel point on a pixel corner covers a 5x5 square whose
// placement is implementation-defined within one pixel; lines may stray one pixel either way.
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace harness {

Image::Image(int width, int height, std::vector<Rgb> topDownPixels)
    : width_(width), height_(height), pixels_(std::move(topDownPixels))
{
}

Rgb Image::glPixel(int x, int y) const
{
    return pixels_[static_cast<size_t>((height_ - 1 - y) * width_ + x)];
}

// Allow a little slack so that a driver that dithers still passes.
bool isRed(Rgb p)
{
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool isGreen(Rgb p)
{
    return p.g > 200 && p.r < 60 && p.b < 60;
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
    std::ostringstream problems;
    for (const Point& p : points) {
        // Red wherever every placement of the 5x5 square agrees...
        for (int j = p.y - 2; j <= p.y + 1; j++) {
            for (int i = p.x - 2; i <= p.x + 1; i++) {
                if (image.contains(i, j) && !isRed(image.glPixel(i, j))) {
                    problems << "no red at " << where(i, j) << " in the dot at " << where(p.x, p.y)
                             << "\n";
                }
            }
        }
        // ...and nowhere that a square 5 pixels across cannot reach.
        for (int d = -4; d <= 3; d++) {
            for (Point q : {Point{p.x - 4, p.y + d}, Point{p.x + 3, p.y + d},
                            Point{p.x + d, p.y - 4}, Point{p.x + d, p.y + 3}}) {
                if (image.contains(q.x, q.y) && isRed(image.glPixel(q.x, q.y))) {
                    problems << "red at " << where(q.x, q.y) << ", beyond the dot at "
                             << where(p.x, p.y) << "\n";
                }
            }
        }
    }
    for (size_t k = 1; k < points.size(); k++) {
        Point a = points[k - 1], b = points[k];
        if (!anyGreenNear(image, (a.x + b.x) / 2.0, (a.y + b.y) / 2.0)) {
            problems << "no green in the middle of the segment " << where(a.x, a.y) << " to "
                     << where(b.x, b.y) << "\n";
        }
    }
    if (points.size() >= 3) {
        Point a = points.back(), b = points.front();
        if (anyGreenNear(image, (a.x + b.x) / 2.0, (a.y + b.y) / 2.0)) {
            problems << "green in the middle of " << where(a.x, a.y) << " to " << where(b.x, b.y)
                     << ": the strip must not be closed\n";
        }
    }
    // Background: every pixel well away from all dots and all segments is black.
    for (int j = 0; j < image.height(); j++) {
        for (int i = 0; i < image.width(); i++) {
            double cx = i + 0.5, cy = j + 0.5;
            bool near = false;
            for (size_t k = 0; k < points.size() && !near; k++) {
                Point p = points[k];
                near = std::abs(cx - p.x) < 6 && std::abs(cy - p.y) < 6;
                if (k > 0) {
                    near = near || distanceToSegment(cx, cy, points[k - 1], p) < 3;
                }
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

} // namespace harness
