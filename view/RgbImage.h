#pragma once
// A picture as a plain pixel buffer.
//
// Pixels are 32-bit values 0xFFRRGGBB, row-major with the top row first and no padding. That is the
// layout the window toolkit's fastest painting path reads (QImage::Format_RGB32), so a finished
// frame can be shown without converting or copying it again.

#include "PixelMemory.h"

#include <cstdint>
#include <vector>

using Pixel = std::uint32_t;

constexpr Pixel rgbPixel(int r, int g, int b) {
    return 0xFF000000u | (static_cast<Pixel>(r) << 16) | (static_cast<Pixel>(g) << 8) |
           static_cast<Pixel>(b);
}
constexpr int redOf(Pixel p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
constexpr int greenOf(Pixel p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
constexpr int blueOf(Pixel p) {
    return static_cast<int>(p & 0xFF);
}

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Pixel, PixelAllocator<Pixel>> pixels; // width * height values, top row first

    RgbImage() = default;
    RgbImage(int w, int h, Pixel fill = rgbPixel(255, 255, 255))
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Pixel at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void set(int x, int y, Pixel p) { pixels[static_cast<std::size_t>(y) * width + x] = p; }
    const std::uint8_t* bytes() const {
        return reinterpret_cast<const std::uint8_t*>(pixels.data());
    }
    int bytesPerLine() const { return width * static_cast<int>(sizeof(Pixel)); }
};

// 64-bit FNV-1a over the pixels, each as its four bytes from the lowest: one number by which two
// builds (x86-64, arm64, the browser's WebAssembly) compare a frame.
inline std::uint64_t pixelDigest(const RgbImage& image) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const Pixel p : image.pixels)
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (p >> shift) & 0xffu;
            hash *= 0x100000001b3u;
        }
    return hash;
}

// The scene's colours.
inline constexpr Pixel White = rgbPixel(255, 255, 255);
// The right and bottom edge lines.
inline constexpr Pixel EdgeGrey = rgbPixel(160, 160, 160);
// The primary's fill, and the marker pixels hidden behind it.
inline constexpr Pixel DiscGrey = rgbPixel(122, 122, 122);
// The primary's outline.
inline constexpr Pixel OutlineBlack = rgbPixel(1, 1, 1);
// Moon and orbit before the impact.
inline constexpr Pixel PreImpactBlue = rgbPixel(0, 0, 255);
// Moon and orbit after the impact.
inline constexpr Pixel PostImpactRed = rgbPixel(255, 0, 0);
