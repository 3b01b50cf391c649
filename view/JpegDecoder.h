#pragma once
// JPEG decoding through libjpeg, for the info page carried inside the program.

#include "RgbImage.h"

#include <cstddef>
#include <string>

struct JpegDecodeResult {
    RgbImage image;    // empty (0x0) on failure
    std::string error; // empty on success; libjpeg's message on failure
    bool ok() const { return error.empty(); }
};

// Decodes a JPEG held in memory. Never ends the process: libjpeg's errors come back in `error`.
JpegDecodeResult decodeJpeg(const unsigned char* data, std::size_t size);
