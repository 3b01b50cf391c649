// Scaling a picture down by area averaging: each new pixel the weighted mean of the pixels under
// it, in integers, rounded to the nearest level.

#include "Resample.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A picture of one row (or, `column`, one column) with these grey levels.
RgbImage greyLine(const std::vector<int>& levels, bool column = false) {
    const int n = static_cast<int>(levels.size());
    RgbImage line(column ? 1 : n, column ? n : 1);
    int i = 0;
    for (const int level : levels) {
        line.pixels[static_cast<std::size_t>(i++)] = rgbPixel(level, level, level);
    }
    return line;
}

std::vector<int> greyLevels(const RgbImage& image) {
    std::vector<int> levels;
    for (const Pixel p : image.pixels) {
        EXPECT_EQ(redOf(p), greenOf(p));
        EXPECT_EQ(greenOf(p), blueOf(p));
        levels.push_back(redOf(p));
    }
    return levels;
}

struct LineCase {
    const char* name;
    std::vector<int> source;
    int size;
    std::vector<int> expected;
};

// Columns: row name, the source's grey levels, the new size, the levels expected. The weights are
// the shares of each source pixel in the new one: at 4 -> 3 a new pixel covers 4/3 source pixels,
// (1, 1/3), (2/3, 2/3), (1/3, 1).
const LineCase LineCases[] = {
    {"halved", {0, 255, 100, 200}, 2, {128, 150}},        // (0 + 255) / 2 = 127.5 rounds up
    {"fourToThree", {0, 255, 0, 255}, 3, {64, 128, 191}}, // 255/4, 255/2, 255*3/4
    {"threeToTwo", {30, 90, 210}, 2, {50, 170}},          // (30 + 90/2) / 1.5, (90/2 + 210) / 1.5
    {"toOne", {10, 20, 30, 40, 50}, 1, {30}},
    {"sameSize", {7, 8, 9}, 3, {7, 8, 9}},
    {"blackStaysBlack", {0, 0, 0, 0, 0, 0, 0}, 5, {0, 0, 0, 0, 0}},
    {"whiteStaysWhite", {255, 255, 255, 255}, 3, {255, 255, 255}},
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ResampleLineTest : public ::testing::TestWithParam<LineCase> {};

// The same weights across a row and down a column.
TEST_P(ResampleLineTest, AveragesWhatLiesUnderEachPixel) {
    const LineCase& c = GetParam();
    for (const bool column : {false, true}) {
        SCOPED_TRACE(column ? "down a column" : "across a row");
        const RgbImage line = greyLine(c.source, column);
        const RgbImage scaled = scaleDownByArea(line, column ? 1 : c.size, column ? c.size : 1);
        ASSERT_EQ(scaled.width, column ? 1 : c.size);
        ASSERT_EQ(scaled.height, column ? c.size : 1);
        EXPECT_EQ(greyLevels(scaled), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ResampleLineTest, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Across and down at once, each channel on its own: a 2x2 picture of four colours to one pixel is
// their mean, and 4x4 blocks of 2x2 keep their colours when halved.
TEST(ResampleTest, AveragesEachChannelOverTheArea) {
    RgbImage quad(2, 2);
    quad.set(0, 0, rgbPixel(255, 0, 0));
    quad.set(1, 0, rgbPixel(0, 255, 0));
    quad.set(0, 1, rgbPixel(0, 0, 255));
    quad.set(1, 1, rgbPixel(255, 255, 255));
    const RgbImage one = scaleDownByArea(quad, 1, 1);
    ASSERT_EQ(one.pixels.size(), 1u);
    EXPECT_EQ(one.at(0, 0), rgbPixel(128, 128, 128)); // 510 / 4 = 127.5 in each channel

    RgbImage blocks(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            blocks.set(x, y, quad.at(x / 2, y / 2));
    const RgbImage halved = scaleDownByArea(blocks, 2, 2);
    EXPECT_EQ(halved.pixels, quad.pixels);
}

// A size of none, or larger than the source's: no picture.
TEST(ResampleTest, RefusesSizesItCannotMake) {
    const RgbImage source = greyLine({1, 2, 3, 4});
    for (const auto& [width, height] : {std::pair{0, 1}, {4, 0}, {5, 1}, {4, 2}, {-1, 1}}) {
        const RgbImage scaled = scaleDownByArea(source, width, height);
        EXPECT_EQ(scaled.width, 0) << width << " x " << height;
        EXPECT_TRUE(scaled.pixels.empty());
    }
}

} // namespace
