// Icon decoding: the program's own icon, tiny hand-built icons with known pixels, and malformed
// files.
//
// The byte layout of the hand-built files follows the ICO format: a 6-byte directory header, one
// 16-byte entry, then a BITMAPINFOHEADER (40 bytes) with doubled height, the palette as blue,
// green, red, 0, the colour rows bottom-up padded to 4 bytes, and the 1-bit mask.

#include "IconDecoder.h"
#include "Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Byte offsets of the fields the malformed cases change, in a file with one entry.
constexpr std::size_t CountField = 4;
constexpr std::size_t ImageSizeField = 6 + 8;
constexpr std::size_t ImageOffsetField = 6 + 12;
constexpr std::size_t Bitmap = 6 + 16; // where the single entry's bitmap starts
constexpr std::size_t HeaderSizeField = Bitmap;
constexpr std::size_t WidthField = Bitmap + 4;
constexpr std::size_t HeightField = Bitmap + 8;
constexpr std::size_t PlanesField = Bitmap + 12;
constexpr std::size_t BitsField = Bitmap + 14;
constexpr std::size_t CompressionField = Bitmap + 16;
constexpr std::size_t ColoursUsedField = Bitmap + 32;

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = (v >> (8 * i)) & 0xFF;
    }
}

std::string hex(Pixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", p & 0xFFFFFFu);
    return text;
}

// A one-entry ICO around the given colour rows (as stored: bottom row first, padded). The mask is
// all zero, one bit a pixel, each row padded to whole 4-byte words.
Bytes makeIco(int width, int height, int bitsPerPixel, const std::vector<Pixel>& palette,
              std::uint32_t coloursUsed, const Bytes& rows, std::uint32_t headerSize = 40) {
    Bytes bitmap(headerSize, 0);
    put32(bitmap, 0, headerSize);
    put32(bitmap, 4, width);
    put32(bitmap, 8, 2 * height);
    put16(bitmap, 12, 1);
    put16(bitmap, 14, bitsPerPixel);
    put32(bitmap, 32, coloursUsed);
    for (Pixel p : palette) {
        bitmap.insert(bitmap.end(), {static_cast<unsigned char>(BlueOf(p)),
                                     static_cast<unsigned char>(GreenOf(p)),
                                     static_cast<unsigned char>(RedOf(p)), 0});
    }
    bitmap.insert(bitmap.end(), rows.begin(), rows.end());
    const std::size_t maskRowBytes = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    bitmap.insert(bitmap.end(), maskRowBytes * height, 0);

    Bytes file(Bitmap, 0);
    put16(file, 2, 1); // type: icon
    put16(file, CountField, 1);
    file[6] = static_cast<unsigned char>(width);
    file[7] = static_cast<unsigned char>(height);
    put16(file, 6 + 4, 1);
    put16(file, 6 + 6, bitsPerPixel);
    put32(file, ImageSizeField, static_cast<std::uint32_t>(bitmap.size()));
    put32(file, ImageOffsetField, Bitmap);
    // Appended by resize and copy: GCC 12 warns falsely (-Warray-bounds) on insert() here.
    const std::size_t directorySize = file.size();
    file.resize(directorySize + bitmap.size());
    std::copy(bitmap.begin(), bitmap.end(),
              file.begin() + static_cast<std::ptrdiff_t>(directorySize));
    return file;
}

IconDecodeResult decode(const Bytes& b) {
    return DecodeIco(b.data(), b.size());
}

// The classic 16-colour palette, in the order of the Windows and VGA default palette.
constexpr Pixel Black = Rgb(0, 0, 0), Maroon = Rgb(128, 0, 0), Green = Rgb(0, 128, 0),
                Olive = Rgb(128, 128, 0), Navy = Rgb(0, 0, 128), Purple = Rgb(128, 0, 128),
                Teal = Rgb(0, 128, 128), Silver = Rgb(192, 192, 192), Grey = Rgb(128, 128, 128),
                Red = Rgb(255, 0, 0), Lime = Rgb(0, 255, 0), Yellow = Rgb(255, 255, 0),
                Blue = Rgb(0, 0, 255), Fuchsia = Rgb(255, 0, 255), Aqua = Rgb(0, 255, 255);
const std::vector<Pixel> StandardPalette = {Black, Maroon,  Green, Olive, Navy, Purple,
                                            Teal,  Silver,  Grey,  Red,   Lime, Yellow,
                                            Blue,  Fuchsia, Aqua,  White};

// ---------------------------------------------------------------------------------------------
// The program's own icon

class ProgramIcon : public ::testing::Test {
protected:
    void SetUp() override {
        result = DecodeIco(VelkaraIco, VelkaraIcoSize);
        ASSERT_TRUE(result.ok()) << result.error;
    }
    Pixel at(int x, int y) const { return result.image.at(x, y); }
    static bool isLetter(Pixel p) { return p == White || p == Silver; }
    static bool isFringe(Pixel p) { return p == Navy || p == Maroon || p == Olive || p == Teal; }

    IconDecodeResult result;
};

TEST_F(ProgramIcon, Is32x32InTheSixteenColourPalette) {
    ASSERT_EQ(result.image.width, 32);
    ASSERT_EQ(result.image.height, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            EXPECT_NE(std::find(StandardPalette.begin(), StandardPalette.end(), at(x, y)),
                      StandardPalette.end())
                << "(" << x << ", " << y << ") is " << hex(at(x, y));
        }
    }
}

TEST_F(ProgramIcon, StoredAsOpaqueFourBitBitmap) {
    const Bytes file(VelkaraIco, VelkaraIco + VelkaraIcoSize);
    ASSERT_EQ(file.size(), 766u); // 22 directory + 40 header + 64 palette + 512 colour + 128 mask
    EXPECT_EQ(file[BitsField], 4);
    EXPECT_EQ(file[6 + 2], 16) << "colour count in the directory entry";
    for (std::size_t i = 0; i < StandardPalette.size(); ++i) {
        const unsigned char* entry = &file[Bitmap + 40 + 4 * i];
        EXPECT_EQ(Rgb(entry[2], entry[1], entry[0]), StandardPalette[i]) << "palette entry " << i;
    }
    for (std::size_t i = file.size() - 128; i < file.size(); ++i) {
        ASSERT_EQ(file[i], 0) << "mask byte " << i << " makes a pixel transparent";
    }
}

TEST_F(ProgramIcon, LettersStandInRowsNineToEighteenOnBlack) {
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
        EXPECT_EQ(at(x, y), Black) << "corner (" << x << ", " << y << ")";
    }
    for (int y = 0; y < 32; ++y) {
        int white = 0, silver = 0, other = 0;
        for (int x = 0; x < 32; ++x) {
            white += at(x, y) == White;
            silver += at(x, y) == Silver;
            other += at(x, y) != Black;
        }
        SCOPED_TRACE("row " + std::to_string(y));
        if (y < 9 || y > 18) {
            EXPECT_EQ(other, 0) << "row outside the lettering is not black";
        } else {
            // Every row of the lettering crosses several strokes.
            EXPECT_GE(white, 6);
            EXPECT_GE(silver + white, 8);
        }
    }
}

TEST_F(ProgramIcon, FringesInAllFourColoursLineTheLetters) {
    int navy = 0, maroon = 0, olive = 0, teal = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const Pixel p = at(x, y);
            if (!isFringe(p)) {
                continue;
            }
            navy += p == Navy;
            maroon += p == Maroon;
            olive += p == Olive;
            teal += p == Teal;
            // A fringe is the edge of a letter, so it touches one across a side or a corner.
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    touches |=
                        result.image.contains(x + dx, y + dy) && isLetter(at(x + dx, y + dy));
                }
            }
            EXPECT_TRUE(touches) << "fringe " << hex(p) << " at (" << x << ", " << y
                                 << ") touches no letter pixel";
        }
    }
    EXPECT_GT(navy, 0);
    EXPECT_GT(maroon, 0);
    EXPECT_GT(olive, 0);
    EXPECT_GT(teal, 0);
}

// ---------------------------------------------------------------------------------------------
// Hand-built icons with known pixels

struct KnownIcon {
    const char* name;
    int width, height, bitsPerPixel;
    std::vector<Pixel> palette;
    std::uint32_t coloursUsed;   // header field; 0 = the full palette for the depth
    Bytes rows;                  // colour rows as stored: bottom row first, each padded to 4 bytes
    std::vector<Pixel> expected; // top row first
    std::uint32_t headerSize = 40;
};

// Colours whose three bytes differ, so that a swapped byte order shows.
constexpr Pixel C1 = Rgb(0x11, 0x22, 0x33), C2 = Rgb(0x44, 0x55, 0x66), C3 = Rgb(0x77, 0x88, 0x99),
                C4 = Rgb(0xAA, 0xBB, 0xCC);

const KnownIcon KnownIcons[] = {
    // 2x2 at 24 bits: 6 bytes a row padded to 8, blue-green-red.
    {"TwentyFourBits",
     2,
     2,
     24,
     {},
     0,
     {0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0,  // bottom row: C3 C4
      0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0}, // top row: C1 C2
     {C1, C2, C3, C4}},
    // 1x2 at 32 bits: blue-green-red-alpha; the alpha byte does not change the colour.
    {"ThirtyTwoBits",
     1,
     2,
     32,
     {},
     0,
     {0x66, 0x55, 0x44, 0x00,  // bottom: C2, fully transparent
      0x33, 0x22, 0x11, 0xFF}, // top: C1
     {C1, C2}},
    // 3x2 at 4 bits, standard palette: high nibble first, 12 bits a row padded to 4 bytes.
    {"FourBits",
     3,
     2,
     4,
     StandardPalette,
     0,
     {0xF0, 0x90, 0, 0,  // bottom: 15 0 9
      0x12, 0x30, 0, 0}, // top: 1 2 3
     {Maroon, Green, Olive, White, Black, Red}},
    // 4 bits with a palette of only 3 colours: the colour rows start right after it.
    {"FourBitsShortPalette", 2, 1, 4, {C1, C2, C3}, 3, {0x21, 0, 0, 0}, {C3, C2}},
    // 3x1 at 8 bits.
    {"EightBits", 3, 1, 8, {C1, C2, C3, C4}, 4, {3, 0, 2, 0}, {C4, C1, C3}},
    // 9x2 at 1 bit: the ninth pixel is the top bit of the second byte.
    {"OneBit",
     9,
     2,
     1,
     {C1, C2},
     0,
     {0x55, 0x00, 0, 0,  // bottom: 0 1 0 1 0 1 0 1 0
      0xA0, 0x80, 0, 0}, // top:    1 0 1 0 0 0 0 0 1
     {C2, C1, C2, C1, C1, C1, C1, C1, C2, C1, C2, C1, C2, C1, C2, C1, C2, C1}},
    // A longer (version 4, 108-byte) header moves the palette.
    {"LongerHeader", 2, 1, 4, StandardPalette, 16, {0xC7, 0, 0, 0}, {Blue, Silver}, 108},
    // The widest icon the format describes: 256 pixels at 1 bit, 32 bytes a row, all colour 0.
    {"WidestIcon", 256, 1, 1, {C1, C2}, 0, Bytes(32, 0), std::vector<Pixel>(256, C1)},
};

// gtest prints a row by its name rather than as raw bytes.
void PrintTo(const KnownIcon& c, std::ostream* os) {
    *os << c.name;
}

class KnownIconTest : public ::testing::TestWithParam<KnownIcon> {};

TEST_P(KnownIconTest, DecodesToKnownPixels) {
    const KnownIcon& c = GetParam();
    const IconDecodeResult r = decode(
        makeIco(c.width, c.height, c.bitsPerPixel, c.palette, c.coloursUsed, c.rows, c.headerSize));
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.image.width, c.width);
    ASSERT_EQ(r.image.height, c.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            EXPECT_EQ(hex(r.image.at(x, y)), hex(c.expected[y * c.width + x]))
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Icons, KnownIconTest, ::testing::ValuesIn(KnownIcons),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Malformed files

// A valid 3x2 icon at 4 bits with the standard palette: 22 + 40 + 64 + 8 + 8 = 142 bytes.
Bytes validIco() {
    return makeIco(3, 2, 4, StandardPalette, 0, {0xF0, 0x90, 0, 0, 0x12, 0x30, 0, 0});
}

struct MalformedIcon {
    const char* name;
    std::function<Bytes()> make;
};

const MalformedIcon MalformedIcons[] = {
    {"Empty", [] { return Bytes{}; }},
    {"TruncatedDirectory",
     [] {
         return Bytes{0, 0, 1, 0, 1};
     }},
    {"CursorNotIcon",
     [] {
         auto b = validIco();
         put16(b, 2, 2);
         return b;
     }},
    {"NoEntries",
     [] {
         auto b = validIco();
         put16(b, CountField, 0);
         return b;
     }},
    {"EntriesPastEnd",
     [] {
         auto b = validIco();
         put16(b, CountField, 9);
         return b;
     }},
    {"OffsetBeyondEnd",
     [] {
         auto b = validIco();
         put32(b, ImageOffsetField, 143);
         return b;
     }},
    {"OffsetPlusSizeWraps",
     [] {
         auto b = validIco();
         put32(b, ImageOffsetField, 0xFFFFFFF0u);
         put32(b, ImageSizeField, 0x20);
         return b;
     }},
    {"ImageSizeBeyondEnd",
     [] {
         auto b = validIco();
         put32(b, ImageSizeField, 121);
         return b;
     }},
    {"TruncatedBitmapHeader",
     [] {
         auto b = validIco();
         b.resize(Bitmap + 30);
         put32(b, ImageSizeField, 30);
         return b;
     }},
    {"CoreHeader",
     [] {
         auto b = validIco();
         put32(b, HeaderSizeField, 12);
         return b;
     }},
    {"HeaderSizeBeyondEntry",
     [] {
         auto b = validIco();
         put32(b, HeaderSizeField, 121);
         return b;
     }},
    {"MaskCutShort",
     [] {
         auto b = validIco();
         b.pop_back();
         put32(b, ImageSizeField, 119);
         return b;
     }},
    {"BitmapLargerThanBuffer",
     [] {
         auto b = validIco();
         put32(b, WidthField, 40);
         return b;
     }},
    {"ZeroWidth",
     [] {
         auto b = validIco();
         put32(b, WidthField, 0);
         return b;
     }},
    {"NegativeWidth",
     [] {
         auto b = validIco();
         put32(b, WidthField, 0xFFFFFFFDu);
         return b;
     }},
    {"OnePixelTooWide",
     [] {
         return makeIco(257, 1, 1, {C1, C2}, 0, Bytes(36, 0));
     }},
    {"AbsurdWidth",
     [] {
         auto b = validIco();
         put32(b, WidthField, 0x7FFFFFFF);
         return b;
     }},
    {"AbsurdHeight",
     [] {
         auto b = validIco();
         put32(b, HeightField, 0x7FFFFFFE);
         return b;
     }},
    {"TopDownRows",
     [] {
         auto b = validIco();
         put32(b, HeightField, 0xFFFFFFFCu);
         return b;
     }},
    {"OddHeight",
     [] {
         auto b = validIco();
         put32(b, HeightField, 3);
         return b;
     }},
    {"TwoPlanes",
     [] {
         auto b = validIco();
         put16(b, PlanesField, 2);
         return b;
     }},
    {"SixteenBits",
     [] {
         auto b = validIco();
         put16(b, BitsField, 16);
         return b;
     }},
    {"RunLengthEncoded",
     [] {
         auto b = validIco();
         put32(b, CompressionField, 2);
         return b;
     }},
    {"PaletteTooLargeForDepth",
     [] {
         auto b = validIco();
         put32(b, ColoursUsedField, 17);
         return b;
     }},
    {"IndexBeyondPalette",
     [] {
         return makeIco(2, 1, 4, {C1, C2}, 2, {0x12, 0, 0, 0});
     }},
    {"PngEntry",
     [] {
         auto b = validIco();
         const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
         std::copy(std::begin(png), std::end(png), b.begin() + Bitmap);
         return b;
     }},
};

void PrintTo(const MalformedIcon& c, std::ostream* os) {
    *os << c.name;
}

class MalformedIconTest : public ::testing::TestWithParam<MalformedIcon> {};

TEST(MalformedIconBase, IsValid) {
    const IconDecodeResult r = decode(validIco());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.image.width, 3);
    EXPECT_EQ(r.image.height, 2);
}

TEST_P(MalformedIconTest, GivesAnErrorAndNoImage) {
    const IconDecodeResult r = decode(GetParam().make());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.image.width, 0);
    EXPECT_TRUE(r.image.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Icons, MalformedIconTest, ::testing::ValuesIn(MalformedIcons),
                         [](const auto& info) { return std::string(info.param.name); });

// Every shortening of the entry, with the directory telling the shortened size, must be caught by
// the checks on the header, the palette, the colour rows or the mask: the decoder reads nothing
// past the bytes it is given. Run under AddressSanitizer, an overread fails even if it is lucky.
TEST(MalformedIconSweep, EveryShortenedEntryIsRejected) {
    const Bytes full = validIco();
    for (std::size_t length = Bitmap; length < full.size(); ++length) {
        Bytes b(full.begin(), full.begin() + length);
        put32(b, ImageSizeField, static_cast<std::uint32_t>(length - Bitmap));
        const IconDecodeResult r = decode(b);
        EXPECT_FALSE(r.ok()) << "entry of " << length - Bitmap << " bytes decoded";
    }
}

// Overwriting any byte of the directory or the bitmap header with an extreme value either leaves
// a decodable icon or gives an error; never a crash or an image of the wrong size.
TEST(MalformedIconSweep, CorruptHeaderBytesGiveConsistentResults) {
    for (std::size_t at = 0; at < Bitmap + 40; ++at) {
        for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
            Bytes b = validIco();
            b[at] = value;
            const IconDecodeResult r = decode(b);
            SCOPED_TRACE("byte " + std::to_string(at) + " = " + std::to_string(value));
            if (r.ok()) {
                EXPECT_GE(r.image.width, 1);
                EXPECT_GE(r.image.height, 1);
                EXPECT_EQ(r.image.pixels.size(),
                          static_cast<std::size_t>(r.image.width) * r.image.height);
            } else {
                EXPECT_TRUE(r.image.pixels.empty());
            }
        }
    }
}

} // namespace
