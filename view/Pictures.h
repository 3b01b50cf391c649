#pragma once
// The info page (a JPEG), carried inside the program.

#include <cstddef>

extern const unsigned char InfoPageJpeg[];
extern const std::size_t InfoPageJpegSize;
