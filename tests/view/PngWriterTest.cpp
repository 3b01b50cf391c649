// The PNG writer: a tiny picture byte for byte, and the stored-block framing of a full-size one.

#include "PngWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint32_t bigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

TEST(PngWriter, encodesATinyPictureExactly) {
    RgbImage image(2, 2);
    image.set(0, 0, Rgb(255, 0, 0));
    image.set(1, 0, Rgb(0, 255, 0));
    image.set(0, 1, Rgb(0, 0, 255));
    image.set(1, 1, Rgb(1, 2, 3));
    // Built independently with Python's zlib: zlib.compress(rows, 0) for the image data, and
    // zlib.crc32 for the chunk checksums.
    const std::vector<std::uint8_t> expected = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,                   // signature
        0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,                   // IHDR
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, // 2x2, 8-bit RGB
        0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73,                               //
        0x00, 0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54,                   // IDAT
        0x78, 0x01, 0x01, 0x0E, 0x00, 0xF1, 0xFF,                         // zlib, one stored block
        0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00,                         // row 0
        0x00, 0x00, 0x00, 0xFF, 0x01, 0x02, 0x03,                         // row 1
        0x19, 0xFE, 0x03, 0x04,                                           // Adler-32
        0x8C, 0x41, 0xAE, 0x93,                                           //
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82, // IEND
    };
    EXPECT_EQ(EncodePng(image), expected);
}

// A scene-sized picture needs 19 stored blocks of at most 65535 bytes each.
TEST(PngWriter, splitsLargePicturesIntoStoredBlocks) {
    RgbImage image(640, 640);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.set(x, y, Rgb(x % 256, y % 256, (x + y) % 256));
    const std::vector<std::uint8_t> png = EncodePng(image);

    const std::size_t idat = 8 + 25; // after the signature and IHDR
    ASSERT_EQ(bigEndian(png, idat + 4), 0x49444154u) << "IDAT";
    const std::size_t length = bigEndian(png, idat);
    ASSERT_EQ(png.size(), idat + 12 + length + 12);

    std::vector<std::uint8_t> rows;
    std::size_t at = idat + 8 + 2; // past the zlib header
    int blocks = 0;
    bool final = false;
    while (!final) {
        final = png[at] == 1;
        const std::size_t len = png[at + 1] | png[at + 2] << 8;
        const std::size_t nlen = png[at + 3] | png[at + 4] << 8;
        ASSERT_EQ(len ^ 0xFFFF, nlen) << "block " << blocks;
        rows.insert(rows.end(), png.begin() + at + 5, png.begin() + at + 5 + len);
        at += 5 + len;
        ++blocks;
    }
    EXPECT_EQ(blocks, 19);
    EXPECT_EQ(at + 4, idat + 8 + length) << "the Adler-32 follows the last block";

    ASSERT_EQ(rows.size(), 640u * (1 + 3 * 640));
    for (int y = 0; y < image.height; y += 97)
        for (int x = 0; x < image.width; x += 89) {
            const std::size_t p = y * (1 + 3 * 640) + 1 + 3 * x;
            EXPECT_EQ(rows[p - 3 * x - 1], 0) << "filter byte of row " << y;
            EXPECT_EQ(Rgb(rows[p], rows[p + 1], rows[p + 2]), image.at(x, y)) << x << ", " << y;
        }
}

} // namespace
