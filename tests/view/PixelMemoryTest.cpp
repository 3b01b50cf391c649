// The pixel buffers' memory: every size holds what is written to it, from the first byte to the
// last, and a buffer from the huge-page size on starts on a huge page's boundary where the build
// asks for huge pages (without that the kernel cannot back it with them).

#include "PixelMemory.h"
#include "RgbImage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// size [bytes]: around the threshold and the huge page's size, the view's picture (640x640x4) and
// a span of three huge pages.
constexpr std::size_t Sizes[] = {
    4,
    PixelMemoryHugeFrom - 4,
    PixelMemoryHugeFrom,
    std::size_t{640} * 640 * 4,
    PixelMemoryHugePage,
    PixelMemoryHugePage + 4,
    2 * PixelMemoryHugePage + 4,
};

TEST(PixelMemory, EverySizeHoldsWhatIsWrittenAndHugeBuffersStartOnAHugePage) {
    for (const std::size_t size : Sizes) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        auto* const bytes = static_cast<unsigned char*>(allocatePixelMemory(size));
        ASSERT_NE(bytes, nullptr);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + 1);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < size; ++i)
            wrong += bytes[i] != static_cast<unsigned char>(i * 7 + 1);
        EXPECT_EQ(wrong, 0u);
        if (pixelMemoryUsesHugePages() && size >= PixelMemoryHugeFrom) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % PixelMemoryHugePage, 0u);
        }
        releasePixelMemory(bytes, size);
    }
}

// Copies, moves and reassignments of a picture as large as the view's, each buffer released once
// (a release of the wrong span would fault or leak mappings here).
TEST(PixelMemory, LargePicturesCopyMoveAndReassign) {
    RgbImage a(640, 640, rgbPixel(1, 2, 3));
    a.set(639, 639, rgbPixel(9, 8, 7));
    RgbImage copy = a;
    EXPECT_EQ(copy.pixels, a.pixels);
    RgbImage moved = std::move(copy);
    EXPECT_EQ(moved.at(639, 639), rgbPixel(9, 8, 7));
    for (int round = 0; round < 50; ++round) {
        moved = RgbImage(640, 640 + round, rgbPixel(round, 0, 0));
        ASSERT_EQ(moved.at(0, 639 + round), rgbPixel(round, 0, 0));
    }
    moved = a;
    EXPECT_EQ(moved.pixels, a.pixels);
}

} // namespace
