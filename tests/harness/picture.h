// A captured picture and the probes that check a drawn scene on any conforming OpenGL:
// centres of dots, middles of segments away from dots, and background far from everything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A point in drawing space: window pixels, origin at the bottom-left corner, y up.
struct Point {
    int x = 0, y = 0;
};

// Pixels of a window, addressed in drawing space: glPixel(0, 0) is the bottom-left pixel.
class Image {
  public:
    Image() = default;
    // rows: top row first, as X delivers them.
    Image(int width, int height, std::vector<Rgb> topDownPixels);
    int width() const
    {
        return width_;
    }
    int height() const
    {
        return height_;
    }
    bool contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    Rgb glPixel(int x, int y) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<Rgb> pixels_;
};

bool isRed(Rgb p);
bool isGreen(Rgb p);
bool isBlack(Rgb p);

// What is wrong with the picture for a scene of these dots joined in order by a line strip,
// or "" if it shows exactly that: a red dot about 5 pixels across at each point, green along
// each segment, no segment from the last point back to the first, black everywhere else.
std::string sceneProblems(const Image& image, const std::vector<Point>& points);

} // namespace harness
