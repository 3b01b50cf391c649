// Decoding of the info page and of small JPEGs made for these tests, and libjpeg's errors coming
// back as messages instead of ending the process.

#include "JpegDecoder.h"
#include "Pictures.h"
#include "Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Mean of the three channels; the info page is black on white, so this is its ink density.
int lightness(Pixel p) {
    return (redOf(p) + greenOf(p) + blueOf(p)) / 3;
}
// Largest difference between two channels: 0 for a neutral grey.
int colourCast(Pixel p) {
    const int r = redOf(p), g = greenOf(p), b = blueOf(p);
    return std::max({r, g, b}) - std::min({r, g, b});
}

// Darker than mid-grey: a glyph's body, not JPEG ringing around it (which stays above 200).
constexpr int InkThreshold = 128;
// Light enough to count as the white page despite JPEG noise.
constexpr int PaperThreshold = 245;
// Channels of a neutral grey may drift this far apart through the 2x2 chroma subsampling.
constexpr int NeutralTolerance = 8;

bool isInk(Pixel p) {
    return lightness(p) < InkThreshold;
}

const JpegDecodeResult& infoPage() {
    static const JpegDecodeResult decoded = decodeJpeg(InfoPageJpeg, InfoPageJpegSize);
    return decoded;
}

Bytes infoPageBytes() {
    return Bytes(InfoPageJpeg, InfoPageJpeg + InfoPageJpegSize);
}

// Offset of the first marker 0xFF <code> in a JPEG's header, or 0 if there is none.
std::size_t markerOffset(const Bytes& jpeg, unsigned char code) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) {
            return i;
        }
    }
    return 0;
}

constexpr unsigned char StartOfFrame0 = 0xC0; // baseline frame header: height, width at +5, +7
constexpr unsigned char StartOfScan = 0xDA;

// Rows y0..y1 of the page, within columns x0..x1, that hold ink.
std::vector<int> inkRows(const RgbImage& page, int x0, int x1, int y0, int y1) {
    std::vector<int> rows;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (isInk(page.at(x, y))) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// First rows of each run of consecutive ink rows: one per line of text.
std::vector<int> runStarts(const std::vector<int>& rows) {
    std::vector<int> starts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i] != rows[i - 1] + 1) {
            starts.push_back(rows[i]);
        }
    }
    return starts;
}

// ---------------------------------------------------------------------------------------------
// The info page as carried inside the program. Expected positions are the page's layout: title
// capitals on rows 22..33 centred on x = 500, the rule on row 56 from x = 21 to 979, the left
// column x = 21..472 with 17 lines 21 px apart whose first capitals stand on rows 111..121, the
// right column from x = 528.

constexpr int PageWidth = 986;  // [pixel]
constexpr int PageHeight = 530; // [pixel]

TEST(InfoPageTest, DecodesToThePageSizeWithOpaquePixels) {
    const JpegDecodeResult& page = infoPage();
    ASSERT_TRUE(page.ok()) << page.error;
    EXPECT_EQ(page.image.width, PageWidth);
    EXPECT_EQ(page.image.height, PageHeight);
    ASSERT_EQ(page.image.pixels.size(), static_cast<std::size_t>(PageWidth) * PageHeight);
    // The window shows the buffer as 0xFFRRGGBB without further conversion: every alpha byte
    // must be 0xFF, not whatever filler the decoder happens to leave.
    std::size_t translucent = 0;
    for (Pixel p : page.image.pixels) {
        translucent += (p >> 24) != 0xFF;
    }
    EXPECT_EQ(translucent, 0u);
}

// The layout below holds for the page and for the page at twice the pixels scaled down by area to
// the page's size: the same page, so that neither can change without the other.
struct PageCase {
    const char* name;
    const RgbImage& (*picture)();
};

const RgbImage& twiceThePixelsHalved() {
    static const RgbImage halved = scaleDownByArea(
        decodeJpeg(InfoPage2xJpeg, InfoPage2xJpegSize).image, PageWidth, PageHeight);
    return halved;
}

const PageCase PageCases[] = {
    {"layoutSize", []() -> const RgbImage& { return infoPage().image; }},
    {"twiceThePixelsHalved", twiceThePixelsHalved},
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class InfoPageLayoutTest : public ::testing::TestWithParam<PageCase> {};

INSTANTIATE_TEST_SUITE_P(Pages, InfoPageLayoutTest, ::testing::ValuesIn(PageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(InfoPageLayoutTest, PaperIsWhiteAndInkIsNeutralBlack) {
    const RgbImage& page = GetParam().picture();
    ASSERT_EQ(page.width, PageWidth);
    struct Corner {
        const char* name;
        int x, y;
    } corners[] = {{"top left", 0, 0},
                   {"top right", PageWidth - 1, 0},
                   {"bottom left", 0, PageHeight - 1},
                   {"bottom right", PageWidth - 1, PageHeight - 1}};
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.name);
        const Pixel p = page.at(c.x, c.y);
        EXPECT_GE(lightness(p), PaperThreshold) << "at (" << c.x << ", " << c.y << ")";
        EXPECT_LE(colourCast(p), NeutralTolerance);
    }
    int darkest = 255, worstCast = 0;
    for (Pixel p : page.pixels) {
        darkest = std::min(darkest, lightness(p));
        worstCast = std::max(worstCast, colourCast(p));
    }
    EXPECT_LE(darkest, 20) << "the text should be black, not grey";
    EXPECT_LE(worstCast, NeutralTolerance) << "the page has no colour";
}

TEST_P(InfoPageLayoutTest, RuleIsAGreyRowAtY56From21To979) {
    const RgbImage& page = GetParam().picture();
    ASSERT_EQ(page.width, PageWidth);
    constexpr int RuleRow = 56, RuleLeft = 21, RuleRight = 979;
    constexpr int RuleGrey = 157, RuleGreyTolerance = 20;
    for (int x = RuleLeft; x <= RuleRight; ++x) {
        const int rule = lightness(page.at(x, RuleRow));
        const int under = lightness(page.at(x, RuleRow + 1));
        ASSERT_NEAR(rule, RuleGrey, RuleGreyTolerance) << "rule row at x = " << x;
        ASSERT_GT(under, rule + 20) << "the row under the rule should be lighter, at x = " << x;
        ASSERT_LT(under, PaperThreshold) << "the row under the rule should not be paper, x = " << x;
        ASSERT_GE(lightness(page.at(x, RuleRow - 2)), PaperThreshold) << "above, at x = " << x;
        ASSERT_GE(lightness(page.at(x, RuleRow + 3)), PaperThreshold) << "below, at x = " << x;
    }
    // It ends where the columns end, not at the page edges.
    EXPECT_GE(lightness(page.at(RuleLeft - 3, RuleRow)), PaperThreshold);
    EXPECT_GE(lightness(page.at(RuleRight + 3, RuleRow)), PaperThreshold);
}

TEST_P(InfoPageLayoutTest, TitleStandsInItsBandCentredOn500) {
    const RgbImage& page = GetParam().picture();
    ASSERT_EQ(page.width, PageWidth);
    // The capitals fill rows 22..33; the low opening quote „ reaches two rows further down.
    const std::vector<int> rows = inkRows(page, 0, PageWidth - 1, 0, 54);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 21);
    EXPECT_LE(rows.front(), 23);
    EXPECT_GE(rows.back(), 33);
    EXPECT_LE(rows.back(), 36);

    int left = PageWidth, right = -1;
    for (int y = rows.front(); y <= rows.back(); ++y) {
        for (int x = 0; x < PageWidth; ++x) {
            if (isInk(page.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_NEAR((left + right) / 2.0, 500.0, 3.0) << "title spans x = " << left << ".." << right;
}

TEST_P(InfoPageLayoutTest, TextKeepsToItsTwoColumns) {
    const RgbImage& page = GetParam().picture();
    ASSERT_EQ(page.width, PageWidth);
    constexpr int TextTop = 60; // below the rule
    struct Strip {
        const char* name;
        int x0, x1;
        bool inked;
    } strips[] = {
        {"left margin", 0, 19, false},     {"left column", 21, 472, true},
        {"gutter", 474, 526, false},       {"right column", 528, 975, true},
        {"right margin", 977, 985, false},
    };
    for (const Strip& s : strips) {
        SCOPED_TRACE(s.name);
        const std::vector<int> rows = inkRows(page, s.x0, s.x1, TextTop, PageHeight - 1);
        EXPECT_EQ(!rows.empty(), s.inked)
            << "x = " << s.x0 << ".." << s.x1 << ": " << rows.size() << " rows with ink";
    }
}

TEST_P(InfoPageLayoutTest, LeftColumnHasSeventeenLinesOn21PixelPitchThenTheFormula) {
    const RgbImage& page = GetParam().picture();
    ASSERT_EQ(page.width, PageWidth);
    constexpr int FirstCapitalRow = 111, LinePitch = 21, TextLines = 17;
    const std::vector<int> starts = runStarts(inkRows(page, 21, 472, 60, PageHeight - 1));
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(TextLines + 1)) << "17 lines and formulas";
    for (int line = 0; line < TextLines; ++line) {
        EXPECT_NEAR(starts[line], FirstCapitalRow + line * LinePitch, 1) << "line " << line + 1;
    }
    // The formula line stands apart, after a gap of more than one line.
    EXPECT_NEAR(starts[TextLines], 489, 2);
}

// The page at twice the pixels, for screens of 1.5 or more device pixels per layout pixel: the same
// page typeset at 144 dpi (InfoPageLayoutTest), one grey component.
TEST(InfoPage2xTest, IsTwiceThePageSizeInOpaqueGrey) {
    const JpegDecodeResult page2x = decodeJpeg(InfoPage2xJpeg, InfoPage2xJpegSize);
    ASSERT_TRUE(page2x.ok()) << page2x.error;
    ASSERT_EQ(page2x.image.width, 2 * PageWidth);
    ASSERT_EQ(page2x.image.height, 2 * PageHeight);
    std::size_t notGrey = 0;
    for (Pixel p : page2x.image.pixels) {
        notGrey += (p >> 24) != 0xFF || colourCast(p) != 0;
    }
    EXPECT_EQ(notGrey, 0u) << "opaque grey in every pixel";
}

// ---------------------------------------------------------------------------------------------
// Small pictures made for these tests. Solid 8x8 blocks have only a DC coefficient, so at
// quality 100 they come back within a step or two of their colour.

// quad.jpg: 16x16, 4:4:4, quality 100 (cjpeg -quality 100 -sample 1x1 -optimize), four 8x8
// quadrants: top left (220, 30, 60), top right (40, 180, 70), bottom left (30, 60, 210), bottom
// right (250, 250, 250). No two channels are equal, so a swapped channel order shows.
const unsigned char QuadJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xc0,
    0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xff, 0xc4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x0b, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4,
    0x00, 0x18, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x08, 0x0a, 0x07, 0x09, 0x0b, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda,
    0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x33, 0xc3, 0xb9, 0xba,
    0x09, 0x02, 0x0f, 0x66, 0x5e, 0x0b, 0xce, 0xf0, 0xb1, 0x05, 0x6c, 0x0a, 0xfe, 0x36, 0x1f, 0xff,
    0xd9,
};

// grey.jpg: 16x8, one component, quality 100 (cjpeg -quality 100 -optimize of a PGM): the left
// 8x8 block grey 60, the right one grey 200.
const unsigned char GreyJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff,
    0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00,
    0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x0a, 0x0b, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00,
    0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x3b, 0xea, 0x30, 0x3f, 0xff, 0xd9,
};

constexpr int ColourTolerance = 3; // [levels] colour conversion rounding at quality 100

TEST(JpegDecoderTest, ColourChannelsLandInTheirPlaces) {
    const JpegDecodeResult quad = decodeJpeg(QuadJpeg, sizeof QuadJpeg);
    ASSERT_TRUE(quad.ok()) << quad.error;
    ASSERT_EQ(quad.image.width, 16);
    ASSERT_EQ(quad.image.height, 16);
    // Columns: quadrant, a pixel inside it, the colour it was encoded with.
    struct Quadrant {
        const char* name;
        int x, y;
        int r, g, b;
    } quadrants[] = {{"top left", 3, 4, 220, 30, 60},
                     {"top right", 12, 4, 40, 180, 70},
                     {"bottom left", 3, 11, 30, 60, 210},
                     {"bottom right", 12, 11, 250, 250, 250}};
    for (const Quadrant& q : quadrants) {
        SCOPED_TRACE(q.name);
        const Pixel p = quad.image.at(q.x, q.y);
        EXPECT_NEAR(redOf(p), q.r, ColourTolerance);
        EXPECT_NEAR(greenOf(p), q.g, ColourTolerance);
        EXPECT_NEAR(blueOf(p), q.b, ColourTolerance);
        EXPECT_EQ(p >> 24, 0xFFu);
    }
}

TEST(JpegDecoderTest, GreyscaleDecodesToNeutralOpaqueGrey) {
    const JpegDecodeResult grey = decodeJpeg(GreyJpeg, sizeof GreyJpeg);
    ASSERT_TRUE(grey.ok()) << grey.error;
    ASSERT_EQ(grey.image.width, 16);
    ASSERT_EQ(grey.image.height, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Pixel p = grey.image.at(x, y);
            const int expected = x < 8 ? 60 : 200;
            ASSERT_EQ(p, rgbPixel(expected, expected, expected)) << "at (" << x << ", " << y << ")";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged input. libjpeg's default handler would print and exit(); each case must instead come
// back with libjpeg's message (or ours), an empty picture, nothing on stderr, and a decoder that
// still works afterwards.

Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(byte(generator));
    }
    return bytes;
}

Bytes truncatedPage(std::size_t length) {
    Bytes page = infoPageBytes();
    page.resize(length);
    return page;
}

Bytes headerWithGarbageScan() {
    Bytes page = infoPageBytes();
    const std::size_t sos = markerOffset(page, StartOfScan);
    const std::size_t scanData = sos + 2 + (page[sos + 2] << 8 | page[sos + 3]);
    const Bytes garbage = randomBytes(page.size() - scanData, 7);
    std::copy(garbage.begin(), garbage.end(), page.begin() + static_cast<std::ptrdiff_t>(scanData));
    return page;
}

Bytes pageClaiming(int width, int height) {
    Bytes page = infoPageBytes();
    const std::size_t sof = markerOffset(page, StartOfFrame0);
    page[sof + 5] = static_cast<unsigned char>(height >> 8);
    page[sof + 6] = static_cast<unsigned char>(height & 0xFF);
    page[sof + 7] = static_cast<unsigned char>(width >> 8);
    page[sof + 8] = static_cast<unsigned char>(width & 0xFF);
    return page;
}

struct DamagedCase {
    const char* name;
    Bytes (*make)();
    const char* expectedMessagePart;
};

// Columns: row name, how the input is made, a part of the expected message (libjpeg's wording,
// jerror.h, or the decoder's own size limit).
const DamagedCase DamagedCases[] = {
    {"EmptyBuffer", [] { return Bytes{}; }, "Empty input file"},
    {"RandomBytes",
     [] {
         Bytes b = randomBytes(4096, 2022);
         b[0] = 0x00; // no start-of-image marker by chance
         return b;
     },
     "Not a JPEG file"},
    {"StartMarkerOnly",
     [] {
         return Bytes{0xFF, 0xD8};
     },
     "Premature end of JPEG file"},
    {"TruncatedInHeader", [] { return truncatedPage(100); }, "Premature end of JPEG file"},
    {"TruncatedInScan", [] { return truncatedPage(InfoPageJpegSize / 2); },
     "Premature end of JPEG file"},
    {"GarbageAfterHeader", headerWithGarbageScan, "Corrupt JPEG data"},
    {"AbsurdDimensions", [] { return pageClaiming(30000, 30000); }, "exceeds the limit"},
    {"OnePixelTooWide", [] { return pageClaiming(16385, 530); }, "exceeds the limit"},
    {"OnePixelTooHigh", [] { return pageClaiming(530, 16385); }, "exceeds the limit"},
    // At the limit the header passes; the scan data, made for 530x530, then runs short.
    {"WidestWithinTheLimit", [] { return pageClaiming(16384, 530); }, "Corrupt JPEG data"},
    {"HighestWithinTheLimit", [] { return pageClaiming(530, 16384); }, "Corrupt JPEG data"},
    {"ZeroWidth", [] { return pageClaiming(0, 530); }, "Empty JPEG image"},
};

// Names the row instead of dumping its bytes when a case fails.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedJpegTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedJpegTest, FailsWithAMessageAndNoPicture) {
    const Bytes input = GetParam().make();
    testing::internal::CaptureStderr();
    const JpegDecodeResult result = decodeJpeg(input.data(), input.size());
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(GetParam().expectedMessagePart), std::string::npos)
        << "message: \"" << result.error << "\", expected it to contain \""
        << GetParam().expectedMessagePart << "\"";
    EXPECT_EQ(result.image.width, 0);
    EXPECT_EQ(result.image.height, 0);
    EXPECT_TRUE(result.image.pixels.empty());
    EXPECT_EQ(printed, "") << "libjpeg wrote to stderr";

    // Nothing of the failed decoder lingers: a sound picture decodes right after.
    const JpegDecodeResult sound = decodeJpeg(QuadJpeg, sizeof QuadJpeg);
    EXPECT_TRUE(sound.ok()) << sound.error;
}

INSTANTIATE_TEST_SUITE_P(Inputs, DamagedJpegTest, ::testing::ValuesIn(DamagedCases),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
