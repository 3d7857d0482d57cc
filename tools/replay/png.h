// SPDX-License-Identifier: MIT
// A captured window as a PNG file, and back.
#pragma once

#include "trace/picture.h"

#include <string>

namespace replay {

// Writes the image, top row first, as an 8-bit RGB PNG; throws on failure.
void writePng(const trace::Image& image, const std::string& path);
// The picture in an RGB PNG file, as the image of a whole window; throws on failure.
trace::Image readPng(const std::string& path);

} // namespace replay
