// SPDX-License-Identifier: MIT
// PNG files through libpng's simplified API, which reports errors by its return value: no
// setjmp, so the C++ objects here are destroyed on every path.
#include "png.h"

#include <png.h>
#include <stdexcept>
#include <vector>

namespace replay {

void writePng(const trace::Image& image, const std::string& path)
{
    const int width = image.width(), height = image.visibleHeight();
    // Top row first, as PNG stores it; the image is addressed as OpenGL draws, bottom row 0.
    std::vector<png_byte> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int row = 0; row < height; row++) {
        for (int x = 0; x < width; x++) {
            trace::Rgb p = image.glPixel(x, image.windowHeight() - 1 - row);
            pixels.insert(pixels.end(), {p.r, p.g, p.b});
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) == 0) {
        std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

trace::Image readPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<trace::Rgb> pixels(image.width * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot decode " + path + ": " + image.message);
    }
    return trace::Image(static_cast<int>(image.width), static_cast<int>(image.height), pixels);
}

} // namespace replay
