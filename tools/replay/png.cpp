// PNG output through libpng.
#include "png.h"

#include <cstdio>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <vector>

namespace replay {

void writePng(const desktop::Image& image, const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start");
    }
    // libpng reports errors by longjmp; nothing with a destructor lives past this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write " + path);
    }
    const int width = image.width(), height = image.visibleHeight();
    std::vector<png_byte> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int row = 0; row < height; row++) {
        for (int x = 0; x < width; x++) {
            desktop::Rgb p = image.glPixel(x, image.windowHeight() - 1 - row);
            png_byte* out = &rows[(static_cast<size_t>(row) * static_cast<size_t>(width) +
                                   static_cast<size_t>(x)) *
                                  3];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
        }
    }
    std::vector<png_bytep> rowPointers;
    for (int row = 0; row < height; row++) {
        rowPointers.push_back(&rows[static_cast<size_t>(row) * static_cast<size_t>(width) * 3]);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
}

} // namespace replay
