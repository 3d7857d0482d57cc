// SPDX-License-Identifier: MIT
// A picture of the window.
#include "picture.h"

#include <stdexcept>

namespace trace {

Image::Image(int width, int height, std::vector<Rgb> topDownPixels, int windowHeight)
    : width_(width), height_(height), windowHeight_(windowHeight < 0 ? height : windowHeight),
      pixels_(std::move(topDownPixels))
{
    // The checks read the members because the vector parameter has already been moved from and the
    // default window height of -1 replaced by height.
    if (width < 0 || height < 0 || height > windowHeight_ ||
        pixels_.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::invalid_argument("a picture of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels cannot hold " +
                                    std::to_string(pixels_.size()));
    }
}

Rgb Image::glPixel(int x, int y) const
{
    // Nothing is checked here, so callers ask contains first. In a 600-row window, y = 0 is row
    // 599.
    return pixels_[static_cast<size_t>((windowHeight_ - 1 - y) * width_ + x)];
}

} // namespace trace
