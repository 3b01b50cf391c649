#pragma once
// Writing pictures as PNG files, for looking at what the view layer draws (the export tool, tests
// and the window's test tools). Needs no compression library: the image data goes into "stored"
// (uncompressed) deflate blocks, so a 640x640 picture takes about 1.2 MB.

#include "RgbImage.h"

#include <cstdint>
#include <string>
#include <vector>

// The PNG file of an image: 8-bit RGB, no alpha, no interlace (the 0xFF alpha byte is dropped).
std::vector<std::uint8_t> EncodePng(const RgbImage& image);

// Writes EncodePng(image) to `path`. Returns false if the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image);
