// SPDX-License-Identifier: MIT
// A captured picture.
#include "picture.h"

namespace desktop {

Image::Image(int width, int height, std::vector<Rgb> topDownPixels, int windowHeight)
    : width_(width), height_(height), windowHeight_(windowHeight < 0 ? height : windowHeight),
      pixels_(std::move(topDownPixels))
{
}

Rgb Image::glPixel(int x, int y) const
{
    // Row 0 is the window's top: with windowHeight_ 100, y = 99 reads row 0. The caller must know
    // that contains(x, y) holds.
    return pixels_[static_cast<size_t>((windowHeight_ - 1 - y) * width_ + x)];
}

} // namespace desktop
