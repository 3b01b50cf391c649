#include "IconDecoder.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

// An ICO file is a directory followed by the images it lists (all integers little-endian):
//
//   directory  6 bytes   reserved (0), type (1 = icon), count of entries
//   entry     16 bytes   width, height, colour count, reserved (one byte each), planes, bits a
//                        pixel, size of the image data [bytes], offset of the image data [bytes]
//   image                a PNG file, or a device-independent bitmap without the BMP file header:
//                        a BITMAPINFOHEADER whose height counts the colour (XOR) bitmap and the
//                        1-bit transparency (AND) mask together, the palette for 1, 4 and 8 bits,
//                        the colour rows bottom-up, then the mask rows bottom-up; every row is
//                        padded to a multiple of 4 bytes.
//
// The size and bit depth in the directory entry are only hints (0 stands for 256); the bitmap's
// own header is what counts, as for the system's icon loader.

namespace {

constexpr std::size_t DirectorySize = 6;     // [bytes]
constexpr std::size_t EntrySize = 16;        // [bytes]
constexpr std::size_t InfoHeaderSize = 40;   // [bytes] BITMAPINFOHEADER; later versions are longer
constexpr std::uint32_t CompressionNone = 0; // BI_RGB
constexpr int MaxSide = 256;                 // [pixels] the largest icon the format can describe
constexpr unsigned char PngSignature[4] = {0x89, 'P', 'N', 'G'};

std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t i32(const unsigned char* p) {
    return static_cast<std::int32_t>(u32(p));
}

// Bytes in one row of a bitmap, padded to whole 32-bit words.
std::size_t stride(int width, int bitsPerPixel) {
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

IconDecodeResult failure(std::string message) {
    return {RgbImage{}, "ICO: " + std::move(message)};
}

} // namespace

IconDecodeResult DecodeIco(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < DirectorySize) {
        return failure("file shorter than its 6-byte directory header");
    }
    if (u16(data) != 0 || u16(data + 2) != 1) {
        return failure("not an icon file (reserved field or type is wrong)");
    }
    const std::size_t count = u16(data + 4);
    if (count == 0) {
        return failure("the directory lists no image");
    }
    if (size < DirectorySize + count * EntrySize) {
        return failure("directory of " + std::to_string(count) +
                       " entries runs past the end of the file");
    }

    // The image data of the first entry must lie wholly inside the file. 64-bit sums: the two
    // 32-bit fields together can exceed 32 bits.
    const unsigned char* entry = data + DirectorySize;
    const std::uint64_t imageSize = u32(entry + 8);
    const std::uint64_t imageOffset = u32(entry + 12);
    if (imageOffset > size || imageSize > size - imageOffset) {
        return failure("image data (offset " + std::to_string(imageOffset) + ", " +
                       std::to_string(imageSize) + " bytes) lies beyond the end of the file (" +
                       std::to_string(size) + " bytes)");
    }
    const unsigned char* image = data + imageOffset;
    const std::size_t available = static_cast<std::size_t>(imageSize);

    if (available >= sizeof PngSignature &&
        std::equal(std::begin(PngSignature), std::end(PngSignature), image)) {
        return failure("PNG-compressed images are not supported");
    }
    if (available < InfoHeaderSize) {
        return failure("image data shorter than a bitmap header");
    }
    const std::size_t headerSize = u32(image);
    if (headerSize < InfoHeaderSize || headerSize > available) {
        return failure("bitmap header size " + std::to_string(headerSize) + " is invalid");
    }
    const std::int32_t width = i32(image + 4);
    const std::int32_t doubledHeight = i32(image + 8); // colour bitmap plus mask
    const int planes = u16(image + 12);
    const int bitsPerPixel = u16(image + 14);
    const std::uint32_t compression = u32(image + 16);
    const std::uint32_t coloursUsed = u32(image + 32);

    // Rows stored top-down (a negative height) do not occur in icons.
    if (width < 1 || width > MaxSide || doubledHeight < 2 || doubledHeight > 2 * MaxSide ||
        doubledHeight % 2 != 0) {
        return failure("bitmap size " + std::to_string(width) + "x" +
                       std::to_string(doubledHeight) + " is not that of an icon");
    }
    const int height = doubledHeight / 2;
    if (planes != 1) {
        return failure("bitmap has " + std::to_string(planes) + " planes instead of 1");
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 &&
        bitsPerPixel != 32) {
        return failure(std::to_string(bitsPerPixel) + " bits a pixel are not supported");
    }
    if (compression != CompressionNone) {
        return failure("compressed bitmaps (compression " + std::to_string(compression) +
                       ") are not supported");
    }

    // For 1, 4 and 8 bits the palette holds the colours; 0 colours used means all that the depth
    // can index. A 24- or 32-bit bitmap may still carry a colour table, a hint for palette
    // displays, which is skipped; the largest palette any depth has (256) bounds it too.
    const bool indexed = bitsPerPixel <= 8;
    const std::size_t depthColours = std::size_t{1} << std::min(bitsPerPixel, 8);
    const std::size_t paletteColours = indexed && coloursUsed == 0 ? depthColours : coloursUsed;
    if (paletteColours > depthColours) {
        return failure("palette of " + std::to_string(coloursUsed) + " colours for " +
                       std::to_string(bitsPerPixel) + " bits a pixel");
    }

    const std::size_t paletteBytes = paletteColours * 4; // blue, green, red, unused
    const std::size_t colourBytes = stride(width, bitsPerPixel) * height;
    const std::size_t maskBytes = stride(width, 1) * height;
    if (headerSize + paletteBytes + colourBytes + maskBytes > available) {
        return failure("bitmap of " + std::to_string(width) + "x" + std::to_string(height) +
                       " at " + std::to_string(bitsPerPixel) + " bits a pixel needs " +
                       std::to_string(headerSize + paletteBytes + colourBytes + maskBytes) +
                       " bytes, the entry holds " + std::to_string(available));
    }

    const unsigned char* palette = image + headerSize;
    const unsigned char* rows = palette + paletteBytes;
    const std::size_t rowBytes = stride(width, bitsPerPixel);

    // Neither the mask nor a 32-bit pixel's alpha byte is applied: RgbImage has no alpha, and the
    // program's own icon is opaque. Transparent pixels keep their colour value, usually black.
    RgbImage result(width, height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rows + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const unsigned char* bgr = nullptr;
            if (indexed) {
                const std::size_t bit = static_cast<std::size_t>(x) * bitsPerPixel;
                // Pixels are packed from the most significant bits of each byte.
                const int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
                const std::size_t index = (row[bit / 8] >> shift) & (depthColours - 1);
                if (index >= paletteColours) {
                    return failure("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") refers to colour " + std::to_string(index) +
                                   " of a palette of " + std::to_string(paletteColours));
                }
                bgr = palette + index * 4;
            } else {
                bgr = row + static_cast<std::size_t>(x) * (bitsPerPixel / 8);
            }
            result.set(x, y, Rgb(bgr[2], bgr[1], bgr[0]));
        }
    }
    return {std::move(result), {}};
}
