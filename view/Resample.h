#pragma once
// Pictures shown at a lower resolution than their own: the info page at twice the pixels on a
// screen that draws, say, 1.5 device pixels per layout pixel.

#include "RgbImage.h"

// `source` scaled down to `width` x `height` pixels by area averaging (a box filter): each new
// pixel is the mean of the source pixels under it, weighted by how much of each it covers, per
// channel, rounded to the nearest level. Text keeps its weight and its edges stay smooth, where
// picking the nearest pixel would drop whole rows and columns. Integer arithmetic only, so the
// result is the same on every processor and in the browser's WebAssembly. Sizes from 1 up to the
// source's own (which gives a copy); an empty picture for any other size.
RgbImage scaleDownByArea(const RgbImage& source, int width, int height);
