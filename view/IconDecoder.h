#pragma once
// Reading the program icon, a Windows ICO file carried inside the program.

#include "RgbImage.h"

#include <cstddef>
#include <string>

struct IconDecodeResult {
    RgbImage image;    // the first image of the file; empty on failure
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

// Decodes the first image of an ICO file held in memory (uncompressed BMP entries of 4 or 8 bits
// a pixel with palette, or 24/32 bits). Malformed input gives an error, never a crash.
IconDecodeResult DecodeIco(const unsigned char* data, std::size_t size);
