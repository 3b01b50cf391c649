#pragma once
// The pictures carried inside the program: the info page (a JPEG) and the program icon (an ICO).

#include <cstddef>

extern const unsigned char InfoPageJpeg[];
extern const std::size_t InfoPageJpegSize;
extern const unsigned char VelkaraIco[];
extern const std::size_t VelkaraIcoSize;
