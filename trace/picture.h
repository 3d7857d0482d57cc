// SPDX-License-Identifier: MIT
// A picture of the program's window, addressed as OpenGL draws: origin at the bottom-left
// corner, y up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trace {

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
    // Pixels top row first, as X and PNG files deliver them; windowHeight is the whole
    // window's height.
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

} // namespace trace
