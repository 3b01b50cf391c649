// The three generated backgrounds against the pictures the program originally carried: pixel
// counts, the disc's geometry, named pixels and the extents of the orbit curves.

#include "Backgrounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Each background is generated once for the whole test program (about 15 ms each).
const RgbImage& background(BackgroundKind kind) {
    static const std::map<BackgroundKind, RgbImage> pictures = [] {
        std::map<BackgroundKind, RgbImage> made;
        for (const BackgroundKind k : BackgroundKinds)
            made.emplace(k, makeBackground(k));
        return made;
    }();
    return pictures.at(kind);
}

std::string colourName(Pixel p) {
    switch (p) {
    case White:
        return "white";
    case EdgeGrey:
        return "edge grey";
    case DiscGrey:
        return "disc grey";
    case OutlineBlack:
        return "outline black";
    case PreImpactBlue:
        return "blue";
    case PostImpactRed:
        return "red";
    default:
        return "RGB(" + std::to_string(redOf(p)) + ", " + std::to_string(greenOf(p)) + ", " +
               std::to_string(blueOf(p)) + ")";
    }
}

int squaredDistance(int x, int y) {
    return (x - PictureCentre) * (x - PictureCentre) + (y - PictureCentre) * (y - PictureCentre);
}

// --- Pixel counts ---

// Counts of the original pictures, 409,600 pixels each. The generated DiscOnly matches exactly;
// with curves, disc, outline and edges match exactly, while the curves' pixels at rounding
// boundaries depend on the angle sampling, so white, blue and red may differ by a few pixels.
constexpr int CurveCountTolerance = 10; // [pixels]

struct CountRow {
    BackgroundKind kind;
    int white, fill, outline, blue, red, edge;
    int curveTolerance;
};

class PixelCountsTest : public testing::TestWithParam<CountRow> {};

TEST_P(PixelCountsTest, MatchTheOriginalPicture) {
    const CountRow& row = GetParam();
    const RgbImage& image = background(row.kind);
    ASSERT_EQ(image.width, SceneSize);
    ASSERT_EQ(image.height, SceneSize);
    std::map<Pixel, int> counts;
    for (const Pixel p : image.pixels)
        ++counts[p];
    EXPECT_EQ(counts[White] + counts[DiscGrey] + counts[OutlineBlack] + counts[PreImpactBlue] +
                  counts[PostImpactRed] + counts[EdgeGrey],
              SceneSize * SceneSize)
        << "the picture holds colours other than the scene's";
    EXPECT_EQ(counts[DiscGrey], row.fill) << "disc fill";
    EXPECT_EQ(counts[OutlineBlack], row.outline) << "disc outline";
    EXPECT_EQ(counts[EdgeGrey], row.edge) << "edge lines";
    EXPECT_NEAR(counts[White], row.white, row.curveTolerance) << "white";
    EXPECT_NEAR(counts[PreImpactBlue], row.blue, row.curveTolerance) << "blue curve";
    EXPECT_NEAR(counts[PostImpactRed], row.red, row.curveTolerance) << "red curve";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Backgrounds, PixelCountsTest, testing::Values(
    //       picture                       white    fill    outline blue   red    edge   tolerance
    CountRow{BackgroundKind::CurvesFaceOn, 384'514, 20'201,   0,    1'914, 1'692, 1'279, CurveCountTolerance},
    CountRow{BackgroundKind::DiscOnly,     388'120, 19'749, 452,        0,     0, 1'279, 0},
    CountRow{BackgroundKind::CurvesTilted, 386'536, 19'622, 448,    1'075,   640, 1'279, CurveCountTolerance}),
    [](const testing::TestParamInfo<CountRow>& info) { return nameOf(info.param.kind); });
// clang-format on

// --- The disc ---

TEST(DiscTest, HoldsEveryPixelWithinRadius80AndA120PixelRim) {
    int inside = 0;
    int rim = 0;
    for (int y = 0; y < SceneSize; ++y)
        for (int x = 0; x < SceneSize; ++x) {
            const int d2 = squaredDistance(x, y);
            if (d2 <= DiscRadius * DiscRadius) {
                EXPECT_TRUE(inDisc(x, y)) << "(" << x << ", " << y << ") at " << d2;
                ++inside;
            } else if (inDisc(x, y)) {
                EXPECT_LE(d2, 6437) << "rim pixel (" << x << ", " << y << ")";
                ++rim;
            }
        }
    EXPECT_EQ(inside, 20'081);
    EXPECT_EQ(rim, 120);
}

TEST(DiscTest, IsSymmetricAboutBothAxesAndSpans240To400) {
    for (int y = 0; y < SceneSize; ++y)
        for (int x = 0; x < SceneSize; ++x) {
            if (!inDisc(x, y))
                continue;
            EXPECT_TRUE(inDisc(2 * PictureCentre - x, y))
                << "mirror of (" << x << ", " << y << ") about x = 320";
            EXPECT_TRUE(inDisc(x, 2 * PictureCentre - y))
                << "mirror of (" << x << ", " << y << ") about y = 320";
            EXPECT_TRUE(std::abs(x - PictureCentre) <= DiscRadius &&
                        std::abs(y - PictureCentre) <= DiscRadius)
                << x << ", " << y;
        }
    EXPECT_TRUE(inDisc(240, 320) && inDisc(400, 320) && inDisc(320, 240) && inDisc(320, 400));
}

// Behind the primary: left of the centre column and within the radius, both limits as stated
// (x < 320, squared distance <= 6400).
TEST(DiscTest, BehindThePrimaryIsTheLeftHalfUpToTheRadius) {
    const struct {
        int x, y;
        bool behind;
    } rows[] = {
        {319, 320, true}, {320, 320, false}, {321, 320, false}, // the centre column is in front
        {240, 320, true}, {239, 320, false},                    // 80 pixels out, and 81
        {256, 272, true}, {255, 272, false},                    // 6400 = 64^2 + 48^2, and 6529
        {272, 256, true}, {271, 256, false},                    // 6400 = 48^2 + 64^2, and 6497
    };
    for (const auto& row : rows)
        EXPECT_EQ(behindPrimary(row.x, row.y), row.behind) << "(" << row.x << ", " << row.y << ")";
}

TEST(DiscTest, RowsHaveTheOriginalWidths) {
    // row y, first and last x covered
    const struct {
        int y, first, last;
    } rows[] = {{240, 316, 324}, {400, 316, 324}, {241, 306, 334}, {316, 240, 400},
                {320, 240, 400}, {324, 240, 400}, {325, 241, 399}};
    for (const auto& row : rows) {
        SCOPED_TRACE("row y = " + std::to_string(row.y));
        EXPECT_FALSE(inDisc(row.first - 1, row.y));
        EXPECT_TRUE(inDisc(row.first, row.y));
        EXPECT_TRUE(inDisc(row.last, row.y));
        EXPECT_FALSE(inDisc(row.last + 1, row.y));
    }
    EXPECT_FALSE(inDisc(320, 239));
    EXPECT_FALSE(inDisc(320, 401));
}

TEST(DiscTest, OutlineIsTheBorderLine) {
    int outline = 0;
    int outlineWithinRadius = 0;
    int fillPixels = 0;
    int farthestFill = 0;
    for (int y = 0; y < SceneSize; ++y)
        for (int x = 0; x < SceneSize; ++x) {
            if (onDiscOutline(x, y)) {
                ++outline;
                outlineWithinRadius += squaredDistance(x, y) <= DiscRadius * DiscRadius;
            } else if (inDisc(x, y)) {
                ++fillPixels;
                farthestFill = std::max(farthestFill, squaredDistance(x, y));
            }
        }
    EXPECT_EQ(outline, 452);
    EXPECT_EQ(outlineWithinRadius, 332);
    EXPECT_EQ(outline + fillPixels, 20'201);
    EXPECT_EQ(farthestFill, 6292);
}

// The disc is the same set of pixels in all three pictures; only where a curve crosses it on the
// right does its colour change.
TEST(DiscTest, IsTheSameInEveryBackground) {
    for (const BackgroundKind kind : BackgroundKinds) {
        SCOPED_TRACE(nameOf(kind));
        const RgbImage& image = background(kind);
        for (int y = 0; y < SceneSize; ++y)
            for (int x = 0; x < SceneSize; ++x) {
                const Pixel p = image.at(x, y);
                const bool discColour = p == DiscGrey || p == OutlineBlack;
                if (!inDisc(x, y)) {
                    ASSERT_FALSE(discColour) << "(" << x << ", " << y << ") " << colourName(p);
                } else if (x <= PictureCentre) {
                    ASSERT_TRUE(discColour) << "(" << x << ", " << y << ") " << colourName(p);
                }
            }
    }
}

// --- Named pixels ---

struct NamedPixel {
    const char* name;
    BackgroundKind kind;
    int x, y;
    Pixel expected;
};

class NamedPixelsTest : public testing::TestWithParam<NamedPixel> {};

TEST_P(NamedPixelsTest, HaveTheOriginalColour) {
    const NamedPixel& row = GetParam();
    const Pixel actual = background(row.kind).at(row.x, row.y);
    EXPECT_EQ(actual, row.expected)
        << nameOf(row.kind) << " (" << row.x << ", " << row.y << "): " << colourName(actual)
        << ", expected " << colourName(row.expected);
}

constexpr BackgroundKind FaceOn = BackgroundKind::CurvesFaceOn;
constexpr BackgroundKind Disc = BackgroundKind::DiscOnly;
constexpr BackgroundKind Tilted = BackgroundKind::CurvesTilted;

// Colours read off the original pictures.
// clang-format off
const NamedPixel namedPixels[] = {
    // name                           picture  x    y   colour
    {"FaceOnTopRightCorner",          FaceOn, 639,   0, EdgeGrey},
    {"FaceOnBottomLeftCorner",        FaceOn,   0, 639, EdgeGrey},
    {"FaceOnBottomRightCorner",       FaceOn, 639, 639, EdgeGrey},
    {"FaceOnTopLeftCorner",           FaceOn,   0,   0, White},
    {"FaceOnInsideEdges",             FaceOn, 638, 638, White},
    {"DiscTopRightCorner",            Disc,   639,   0, EdgeGrey},
    {"DiscBottomLeftCorner",          Disc,     0, 639, EdgeGrey},
    {"DiscBottomRightCorner",         Disc,   639, 639, EdgeGrey},
    {"DiscTopLeftCorner",             Disc,     0,   0, White},
    {"DiscInsideEdges",               Disc,   638, 638, White},
    {"TiltedTopRightCorner",          Tilted, 639,   0, EdgeGrey},
    {"TiltedBottomLeftCorner",        Tilted,   0, 639, EdgeGrey},
    {"TiltedBottomRightCorner",       Tilted, 639, 639, EdgeGrey},
    {"TiltedTopLeftCorner",           Tilted,   0,   0, White},
    {"TiltedInsideEdges",             Tilted, 638, 638, White},
    // the disc's leftmost pixel: no outline face-on
    {"FaceOnDiscLeftEdge",            FaceOn, 240, 320, DiscGrey},
    {"DiscDiscLeftEdge",              Disc,   240, 320, OutlineBlack},
    {"TiltedDiscLeftEdge",            Tilted, 240, 320, OutlineBlack},
    {"DiscCentre",                    Disc,   320, 320, DiscGrey},
    // face-on: the impact point, and the last 16.1 degrees before it where only red is drawn
    {"FaceOnAboveImpactPoint",        FaceOn, 570, 319, PreImpactBlue},
    {"FaceOnImpactPoint",             FaceOn, 570, 320, PostImpactRed},
    {"FaceOnLastBlueBeforeImpact",    FaceOn, 561, 389, PreImpactBlue},
    {"FaceOnBlueGap374",              FaceOn, 565, 374, White},
    {"FaceOnBlueGap351",              FaceOn, 569, 351, White},
    // tilted: hidden stretches on the left, curves over the disc on the right
    {"TiltedBlueBeforeDisc",          Tilted, 270, 257, PreImpactBlue},
    {"TiltedOutlineUnderHiddenBlue",  Tilted, 270, 258, OutlineBlack},
    {"TiltedFillUnderHiddenBlue",     Tilted, 270, 259, DiscGrey},
    {"TiltedBlueAfterDisc",           Tilted, 270, 383, PreImpactBlue},
    {"TiltedRedBeforeDisc",           Tilted, 271, 256, PostImpactRed},
    {"TiltedRedAfterDisc",            Tilted, 271, 384, PostImpactRed},
    {"TiltedBlueOverOutline370x258",  Tilted, 370, 258, PreImpactBlue},
    {"TiltedBlueOverOutline371x259",  Tilted, 371, 259, PreImpactBlue},
    {"TiltedBlueOverOutline371x381",  Tilted, 371, 381, PreImpactBlue},
    {"TiltedBlueOverOutline370x382",  Tilted, 370, 382, PreImpactBlue},
    {"TiltedImpactPoint",             Tilted, 372, 320, PreImpactBlue},
    {"TiltedRedOverFill370x260",      Tilted, 370, 260, PostImpactRed},
    {"TiltedRedOverFill370x380",      Tilted, 370, 380, PostImpactRed},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Backgrounds, NamedPixelsTest, testing::ValuesIn(namedPixels),
                         [](const testing::TestParamInfo<NamedPixel>& info) {
                             return std::string(info.param.name);
                         });

TEST(EdgeLinesTest, CoverTheLastColumnAndRowOnly) {
    for (const BackgroundKind kind : BackgroundKinds) {
        SCOPED_TRACE(nameOf(kind));
        const RgbImage& image = background(kind);
        for (int i = 0; i < SceneSize; ++i) {
            EXPECT_EQ(image.at(639, i), EdgeGrey) << "(639, " << i << ")";
            EXPECT_EQ(image.at(i, 639), EdgeGrey) << "(" << i << ", 639)";
            EXPECT_EQ(image.at(0, std::min(i, 638)), White) << "left column, y = " << i;
            EXPECT_EQ(image.at(std::min(i, 638), 0), White) << "top row, x = " << i;
        }
    }
}

// --- The orbit curves ---

TEST(CurvesTest, UseTheOrbitModelsSetUpElements) {
    OrbitState pre{};
    OrbitState post{};
    Extended simTime = 0.0L;
    SetUpOrbits(pre, post, simTime);
    const OrbitElements elements = setUpElements();
    EXPECT_EQ(elements.a1, pre.a);
    EXPECT_EQ(elements.a2, post.a);
    EXPECT_EQ(elements.e2, post.e);

    for (const BackgroundKind kind : {FaceOn, Tilted}) {
        SCOPED_TRACE(nameOf(kind));
        const std::vector<OrbitCurve> curves = curvesOf(kind);
        ASSERT_EQ(curves.size(), 2u);
        // red first, blue drawn over it
        EXPECT_EQ(curves[0].colour, PostImpactRed);
        EXPECT_EQ(curves[0].a, elements.a2);
        EXPECT_EQ(curves[0].e, elements.e2);
        EXPECT_EQ(curves[0].endAngle, Pi);
        EXPECT_EQ(curves[1].colour, PreImpactBlue);
        EXPECT_EQ(curves[1].a, elements.a1);
        EXPECT_EQ(curves[1].e, 0.0L);
        for (const OrbitCurve& curve : curves)
            EXPECT_EQ(curve.tilt, kind == FaceOn ? FaceOnTilt : TiltedTilt);
    }
    EXPECT_TRUE(curvesOf(BackgroundKind::DiscOnly).empty());
    // Face-on the blue trail is what the pre-impact moon covers in one post-impact period.
    EXPECT_NEAR(static_cast<double>(curvesOf(FaceOn)[1].endAngle), 2.8605, 5e-5);
    EXPECT_EQ(curvesOf(Tilted)[1].endAngle, Pi);
}

// The pictures depend on nothing but their kind: no state is left from one to the next.
TEST(CurvesTest, GenerationGivesTheSamePictureEveryTime) {
    for (const BackgroundKind kind : {FaceOn, Tilted, FaceOn}) {
        SCOPED_TRACE(nameOf(kind));
        EXPECT_EQ(makeBackground(kind).pixels, background(kind).pixels);
    }
}

TEST(CurvesTest, PathsAreUnbrokenAndStartAtTheImpactPoint) {
    for (const BackgroundKind kind : {FaceOn, Tilted})
        for (const OrbitCurve& curve : curvesOf(kind)) {
            SCOPED_TRACE(std::string(nameOf(kind)) + " " + colourName(curve.colour));
            const std::vector<ScreenPoint> path = curvePath(curve);
            ASSERT_FALSE(path.empty());
            const ScreenPoint impact =
                kind == FaceOn ? ScreenPoint{570, 320} : ScreenPoint{372, 320};
            EXPECT_EQ(path.front(), impact);
            for (std::size_t i = 1; i < path.size(); ++i) {
                const int dx = std::abs(path[i].x - path[i - 1].x);
                const int dy = std::abs(path[i].y - path[i - 1].y);
                ASSERT_TRUE(dx <= 1 && dy <= 1 && dx + dy > 0)
                    << "gap between (" << path[i - 1].x << ", " << path[i - 1].y << ") and ("
                    << path[i].x << ", " << path[i].y << ")";
            }
        }
}

// curvePath passes over the samples that cannot leave the pixel of the one before; the path must be
// the one every sample gives, in order: each angle of the curve's equal steps projected like a
// marker centre at the curve scale, immediate repeats dropped.
TEST(CurvesTest, PathsAreThoseOfEverySample) {
    for (const BackgroundKind kind : {FaceOn, Tilted})
        for (const OrbitCurve& curve : curvesOf(kind)) {
            SCOPED_TRACE(std::string(nameOf(kind)) + " " + colourName(curve.colour));
            const Extended span = curve.endAngle - StartAngle;
            const long steps = static_cast<long>(extCeil(span / CurveAngleStep));
            std::vector<ScreenPoint> every;
            for (long i = 0; i <= steps; ++i) {
                const Extended phi =
                    extLerp(StartAngle, curve.endAngle, static_cast<Extended>(i) / steps);
                OrbitState orbit{curve.a, curve.e, 0.0L, phi, 0.0L};
                OrbitRadius(orbit);
                const ScreenPoint p = ProjectToScreen(orbit.r, phi, curve.tilt, CurveScale);
                if (every.empty() || every.back() != p)
                    every.push_back(p);
            }
            EXPECT_TRUE(curvePath(curve) == every);
        }
}

// The left half of the disc is behind the primary: no curve shows there.
TEST(CurvesTest, AreHiddenBehindThePrimary) {
    const RgbImage& image = background(Tilted);
    for (int y = PictureCentre - DiscRadius; y <= PictureCentre + DiscRadius; ++y)
        for (int x = PictureCentre - DiscRadius; x < PictureCentre; ++x)
            if (behindPrimary(x, y)) {
                const Pixel p = image.at(x, y);
                ASSERT_TRUE(p == DiscGrey || p == OutlineBlack)
                    << "(" << x << ", " << y << ") " << colourName(p);
            }
}

// Extents of the whole paths, hidden pixels included, from the original pictures: the extreme
// column or row and the range of the other coordinate along it.
struct Extent {
    int at, from, to;
    friend bool operator==(const Extent&, const Extent&) = default;
};

struct ExtentRow {
    const char* name;
    BackgroundKind kind;
    std::size_t curve; // index in curvesOf: 0 red, 1 blue
    Extent left, right, top, bottom;
};

void PrintTo(const Extent& e, std::ostream* os) {
    *os << e.at << " (" << e.from << "-" << e.to << ")";
}

Extent extentAlong(const std::vector<ScreenPoint>& path, bool column, bool highest) {
    const auto key = [column](ScreenPoint p) { return column ? p.x : p.y; };
    const auto other = [column](ScreenPoint p) { return column ? p.y : p.x; };
    const auto [low, high] = std::minmax_element(
        path.begin(), path.end(), [&](ScreenPoint a, ScreenPoint b) { return key(a) < key(b); });
    Extent e{key(highest ? *high : *low), 9999, -1};
    for (const ScreenPoint p : path)
        if (key(p) == e.at) {
            e.from = std::min(e.from, other(p));
            e.to = std::max(e.to, other(p));
        }
    return e;
}

class CurveExtentsTest : public testing::TestWithParam<ExtentRow> {};

TEST_P(CurveExtentsTest, MatchTheOriginalPicture) {
    const ExtentRow& row = GetParam();
    const std::vector<ScreenPoint> path = curvePath(curvesOf(row.kind).at(row.curve));
    EXPECT_EQ(extentAlong(path, true, false), row.left) << "leftmost column";
    EXPECT_EQ(extentAlong(path, true, true), row.right) << "rightmost column";
    EXPECT_EQ(extentAlong(path, false, false), row.top) << "top row";
    EXPECT_EQ(extentAlong(path, false, true), row.bottom) << "bottom row";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Backgrounds, CurveExtentsTest, testing::Values(
    //        name          picture curve left             right            top              bottom
    ExtentRow{"FaceOnBlue", FaceOn, 1,    {70, 299, 341},  {570, 299, 320}, {70, 299, 341},  {570, 299, 341}},
    ExtentRow{"FaceOnRed",  FaceOn, 0,    {77, 308, 332},  {570, 299, 341}, {73, 319, 329},  {567, 319, 329}},
    ExtentRow{"TiltedBlue", Tilted, 1,    {268, 284, 356}, {372, 284, 356}, {70, 316, 324},  {570, 316, 324}},
    ExtentRow{"TiltedRed",  Tilted, 0,    {270, 272, 368}, {372, 284, 356}, {73, 320, 322},  {567, 320, 322}}),
    [](const testing::TestParamInfo<ExtentRow>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
