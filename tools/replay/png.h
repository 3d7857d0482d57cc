// SPDX-License-Identifier: MIT
// Writing a captured window as a PNG file.
#pragma once

#include "desktop/picture.h"

#include <string>

namespace replay {

// Writes the image, top row first, as an 8-bit RGB PNG; throws on failure.
void writePng(const desktop::Image& image, const std::string& path);

} // namespace replay
