#pragma once
// The info page (a JPEG), carried inside the program: at its layout size, and the same page at
// twice the pixels for screens that draw 1.5 or more device pixels per layout pixel.

#include <cstddef>

extern const unsigned char InfoPageJpeg[];
extern const std::size_t InfoPageJpegSize;
extern const unsigned char InfoPage2xJpeg[];
extern const std::size_t InfoPage2xJpegSize;
