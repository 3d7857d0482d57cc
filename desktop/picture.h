// A captured picture and the probes that check a drawn scene on any conforming OpenGL:
// centres of dots, middles of segments away from dots, and background far from everything.
#pragma once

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

// Red and green are the colours of the dots and the line (src/config.h); black is OpenGL's
// initial clear colour, which the program keeps.
bool isRed(Rgb p);
bool isGreen(Rgb p);
bool isBlack(Rgb p);

// What is wrong with the picture for a scene of these dots joined in order by a line strip,
// or "" if it shows exactly that: a red dot about 5 pixels across at each point, green along
// each segment, no segment from the last point back to the first, black everywhere else.
// Only places that no other dot or segment reaches are probed.
std::string sceneProblems(const Image& image, const std::vector<Point>& points);

} // namespace desktop
