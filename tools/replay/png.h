// Writing a captured window as a PNG file.
#pragma once

#include "harness/picture.h"

#include <string>

namespace replay {

// Writes the image, top row first, as an 8-bit RGB PNG; throws on failure.
void writePng(const harness::Image& image, const std::string& path);

} // namespace replay
