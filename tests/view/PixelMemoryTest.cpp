// The pixel buffers' memory: every size holds what is written to it, from the first byte to the
// last, and a buffer from the huge-page size on starts on a huge page's boundary where the build
// asks for huge pages (without that the kernel cannot back it with them).

#include "PixelMemory.h"
#include "RgbImage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

#if defined(__linux__)
// What the kernel says of the mapping that holds `address` (/proc/self/smaps): the memory backed
// by huge pages [kB], and whether huge pages were asked for it (the flag "hg").
struct Mapping {
    bool found = false;
    long hugeKb = 0;
    bool hugeAsked = false;
};

Mapping mappingOf(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping mapping;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (line.find(':') > line.find(' ') && (fields >> std::hex >> from >> dash >> to) &&
            dash == '-') {
            if (inside)
                break;
            inside = from <= at && at < to;
            mapping.found = mapping.found || inside;
        } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
            mapping.hugeKb = std::stol(line.substr(14));
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            mapping.hugeAsked = (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return mapping;
}

// Writes every byte of a buffer, as a picture's first composition does.
void touch(unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i);
}
#endif

// The view's picture gets what the huge pages are there for: its mapping asks the kernel for them,
// and once written it is backed by them wherever the kernel gives huge pages to a mapping that
// asks (a plain mapping, asked the same way, is the measure: where it gets none, the kernel gives
// none, and only the request is checked). Without them each of its 400 pages of 4 KiB is a page
// fault of its own at start-up.
TEST(PixelMemory, ViewPictureAsksForHugePagesAndGetsThemWhereTheKernelGivesThem) {
#if defined(__linux__)
    if (!pixelMemoryUsesHugePages())
        GTEST_SKIP() << "this build keeps pixel buffers on the ordinary heap";
    const std::size_t size = std::size_t{640} * 640 * 4;
    // The measure: a mapping of the same span, aligned as the pixel memory aligns its own.
    const std::size_t span = PixelMemoryHugePage;
    void* const map =
        mmap(nullptr, 2 * span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* const aligned = static_cast<unsigned char*>(map) +
                          (span - reinterpret_cast<std::uintptr_t>(map) % span) % span;
    const bool advised = madvise(aligned, span, MADV_HUGEPAGE) == 0;
    touch(aligned, span);
    const Mapping measure = mappingOf(aligned);
    munmap(map, 2 * span);
    if (!advised || !measure.hugeAsked)
        GTEST_SKIP() << "memory advice does not reach the kernel here (an emulator, or a kernel "
                        "without transparent huge pages)";

    auto* const bytes = static_cast<unsigned char*>(allocatePixelMemory(size));
    touch(bytes, size);
    const Mapping picture = mappingOf(bytes);
    releasePixelMemory(bytes, size);
    ASSERT_TRUE(picture.found);
    EXPECT_TRUE(picture.hugeAsked);
    if (measure.hugeKb > 0) {
        EXPECT_GT(picture.hugeKb, 0)
            << "the kernel gave a plain mapping huge pages, the picture none";
    } else {
        std::cout
            << "[ NOTE     ] the kernel gave no huge pages now; only the request is checked\n";
    }
#else
    GTEST_SKIP() << "huge pages are asked for on Linux only";
#endif
}

} // namespace
