// Frame composition: the choice of background, the marker ring with its occlusion rule, the order
// of a composition and its presentation.

#include "Frame.h"

#include <gtest/gtest.h>

#include <random>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using PixelSet = std::set<std::pair<int, int>>;

std::string text(ScreenPoint p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ')';
    return out.str();
}

// The pixels where Frame differs from `background`.
PixelSet changedPixels(const RgbImage& background) {
    PixelSet changed;
    for (int y = 0; y < Frame.height; ++y)
        for (int x = 0; x < Frame.width; ++x)
            if (Frame.at(x, y) != background.at(x, y))
                changed.insert({x, y});
    return changed;
}

int countInFrame(Pixel colour) {
    int n = 0;
    for (const Pixel p : Frame.pixels)
        n += p == colour;
    return n;
}

// The ring's pixels about `centre` that lie in a 640x640 frame, computed in 64 bits so that any
// centre is safe.
PixelSet ringPixelsInFrame(ScreenPoint centre) {
    PixelSet pixels;
    const auto add = [&](ScreenPoint offset) {
        const std::int64_t x = std::int64_t{centre.x} + offset.x;
        const std::int64_t y = std::int64_t{centre.y} + offset.y;
        if (x >= 0 && y >= 0 && x < SceneSize && y < SceneSize)
            pixels.insert({static_cast<int>(x), static_cast<int>(y)});
    };
    for (const RingStep& step : markerRing()) {
        add(step.outer);
        add(step.inner);
    }
    return pixels;
}

// Each test starts from a white 640x640 background, so that every marker pixel shows, and with no
// present hook installed.
class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        createFrame(SceneSize, SceneSize, white);
        setPresentHook(nullptr);
    }
    void TearDown() override { setPresentHook(nullptr); }

    const RgbImage white{SceneSize, SceneSize, White};
};

// --- Choice of background ---

TEST(ChooseBackgroundTest, FollowsTheOptionTable) {
    // curves shown, tilted -> picture, tilt [degrees]
    const struct {
        bool curvesShown, tilted;
        BackgroundChoice expected;
    } rows[] = {
        {true, false, {BackgroundKind::CurvesFaceOn, 90}},
        {false, false, {BackgroundKind::DiscOnly, 90}},
        {true, true, {BackgroundKind::CurvesTilted, 12}},
        {false, true, {BackgroundKind::DiscOnly, 12}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("curves ") + (row.curvesShown ? "yes" : "no") + ", tilted " +
                     (row.tilted ? "yes" : "no"));
        const BackgroundChoice actual = chooseBackground(row.curvesShown, row.tilted);
        EXPECT_EQ(actual.picture, row.expected.picture)
            << nameOf(actual.picture) << ", expected " << nameOf(row.expected.picture);
        EXPECT_EQ(actual.tilt, row.expected.tilt);
    }
}

// --- The marker ring ---

TEST(MarkerRingTest, Has315AnglesOn181DistinctPixels) {
    const std::vector<RingStep>& ring = markerRing();
    ASSERT_EQ(ring.size(), 315u) << "s = 0, 0.02, ..., 6.28: 630 pixel writes";
    PixelSet outer;
    PixelSet inner;
    for (const RingStep& step : ring) {
        outer.insert({step.outer.x, step.outer.y});
        inner.insert({step.inner.x, step.inner.y});
    }
    PixelSet all = outer;
    all.insert(inner.begin(), inner.end());
    EXPECT_EQ(outer.size(), 108u);
    EXPECT_EQ(inner.size(), 94u);
    EXPECT_EQ(outer.size() + inner.size() - all.size(), 21u) << "offsets both outer and inner";
    EXPECT_EQ(all.size(), 181u);
}

TEST(MarkerRingTest, StartsBelowTheCentreAndRunsCounterClockwise) {
    const std::vector<RingStep>& ring = markerRing();
    ASSERT_EQ(ring.size(), 315u);
    // index = s / 0.02 -> outer offset, inner offset; quarter turns fall on s = 1.58, 3.14, 4.72.
    const struct {
        std::size_t index;
        RingStep expected;
    } rows[] = {
        {0, {{0, 14}, {0, 13}}},     // the first writes: straight below the centre
        {79, {{14, 0}, {13, 0}}},    // right
        {157, {{0, -14}, {0, -13}}}, // above
        {236, {{-14, 0}, {-13, 0}}}, // left
        {314, {{0, 14}, {0, 13}}},   // s = 6.28, back below
    };
    for (const auto& row : rows) {
        const RingStep& actual = ring[row.index];
        EXPECT_EQ(actual, row.expected)
            << "s = " << static_cast<double>(row.index) * 0.02 << ": outer " << text(actual.outer)
            << ", inner " << text(actual.inner) << "; expected " << text(row.expected.outer) << ", "
            << text(row.expected.inner);
    }
}

// Rounding each coordinate moves a point by at most sqrt(0.5) pixel from its circle.
TEST(MarkerRingTest, PointsLieOnTheirCircles) {
    const double tolerance = std::sqrt(0.5); // [pixel]
    for (const RingStep& step : markerRing()) {
        EXPECT_NEAR(std::hypot(step.outer.x, step.outer.y), 14.0, tolerance) << text(step.outer);
        EXPECT_NEAR(std::hypot(step.inner.x, step.inner.y), 13.0, tolerance) << text(step.inner);
    }
}

// --- DrawMoon ---

TEST_F(FrameTest, DrawMoonPaintsTheRingInItsColour) {
    const ScreenPoint centre{570, 320}; // the impact point face-on, far from the primary
    DrawMoon(centre, PostImpactRed);
    EXPECT_EQ(changedPixels(white), ringPixelsInFrame(centre));
    EXPECT_EQ(countInFrame(PostImpactRed), 181);
    EXPECT_EQ(Frame.at(570, 334), PostImpactRed) << "straight below, outer";
    EXPECT_EQ(Frame.at(570, 333), PostImpactRed) << "straight below, inner";
    EXPECT_EQ(Frame.at(570, 320), White) << "a ring, not a disc";
}

// Tilted view, the red moon partly over the primary's left half. At s = 0 the outer pixel
// (272, 262) lies at 5668 (squared) from the centre, so it and the inner (272, 261) are grey; at
// s = 1.58 the outer (286, 248) lies at 6340, so the inner (285, 248) is grey although it lies at
// 6409, beyond the radius.
TEST_F(FrameTest, DrawMoonHidesWhereTheOuterPointIsBehindThePrimary) {
    DrawMoon({272, 248}, PostImpactRed);
    EXPECT_EQ(countInFrame(DiscGrey), 60);
    EXPECT_EQ(countInFrame(PostImpactRed), 121);
    for (const ScreenPoint p : {ScreenPoint{272, 262}, ScreenPoint{272, 261}, ScreenPoint{286, 248},
                                ScreenPoint{285, 248}})
        EXPECT_EQ(Frame.at(p.x, p.y), DiscGrey) << text(p);
}

// The primary's radius is inclusive: an outer point at squared distance exactly 6400 (48^2 + 64^2)
// hides itself and its inner pixel; one pixel farther out (6497) shows both.
TEST_F(FrameTest, DrawMoonHidesUpToTheRadiusInclusive) {
    const struct {
        ScreenPoint centre; // ring offsets (0, 14) and (0, 13) at s = 0
        ScreenPoint outer, inner;
        Pixel colour;
    } rows[] = {
        {{272, 242}, {272, 256}, {272, 255}, DiscGrey},
        {{271, 242}, {271, 256}, {271, 255}, PostImpactRed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("centre " + text(row.centre));
        copyBackgroundToFrame();
        DrawMoon(row.centre, PostImpactRed);
        EXPECT_EQ(Frame.at(row.outer.x, row.outer.y), row.colour) << text(row.outer);
        EXPECT_EQ(Frame.at(row.inner.x, row.inner.y), row.colour) << text(row.inner);
    }
}

TEST_F(FrameTest, DrawMoonHidesOnlyLeftOfTheCentre) {
    // centre -> grey pixels, marker-coloured pixels. At y = 320 the whole ring lies within the
    // radius: left of x = 320 it is hidden completely, from x = 320 on it is drawn over the disc.
    const struct {
        ScreenPoint centre;
        int grey, coloured;
    } rows[] = {
        {{319, 320}, 181, 0},
        {{320, 320}, 0, 181},
        {{320, 240}, 0, 181},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("centre " + text(row.centre));
        copyBackgroundToFrame();
        DrawMoon(row.centre, PreImpactBlue);
        EXPECT_EQ(countInFrame(DiscGrey), row.grey);
        EXPECT_EQ(countInFrame(PreImpactBlue), row.coloured);
    }
}

// The inner pixel follows its outer point even off the disc. Centre (270, 245) lies on the
// pre-impact path in the tilted view; at s = 6.18 to 6.24 the outer pixel (269, 259) lies at 6322,
// is hidden, and the inner pixel (269, 258), at 6445 and just outside the disc, turns grey on
// white. Along both orbits about 55 pixels of this kind each occur; the hidden outer pixels
// themselves always lie on the disc.
TEST_F(FrameTest, InnerPixelFollowsItsOuterPointOffTheDisc) {
    DrawMoon({270, 245}, PreImpactBlue);
    EXPECT_EQ(Frame.at(269, 259), DiscGrey);
    EXPECT_TRUE(inDisc(269, 259));
    EXPECT_EQ(Frame.at(269, 258), DiscGrey);
    EXPECT_FALSE(inDisc(269, 258));
}

TEST_F(FrameTest, MarkersNeverWriteOutsideTheFrame) {
    // Centres at the extremes of the orbits, on and beyond the frame's border, and absurdly far.
    const ScreenPoint centres[] = {
        {70, 70},
        {570, 570},
        {70, 570},
        {570, 70},
        {0, 0},
        {639, 639},
        {-13, 320},
        {652, 320},
        {320, -13},
        {320, 652},
        {-14, -14},
        {653, 653},
        {-15, 320},
        {654, 320},
        {INT_MIN, INT_MIN},
        {INT_MAX, 0},
        {0, INT_MAX},
        {-100000, 5},
        // the farthest centres whose ring still reaches into the frame, by one pixel each
        {-14, 320},
        {653, 320},
        {320, -14},
        {320, 653}};
    for (const ScreenPoint centre : centres) {
        SCOPED_TRACE("centre " + text(centre));
        copyBackgroundToFrame();
        DrawMoon(centre, PostImpactRed);
        // A write past a row's end would show up at the other side of the frame.
        EXPECT_EQ(changedPixels(white), ringPixelsInFrame(centre));
        EXPECT_EQ(Frame.pixels.size(), static_cast<std::size_t>(SceneSize * SceneSize));
    }
}

// --- Composition ---

TEST_F(FrameTest, RedLiesOverBlue) {
    // After Reset, face-on: both moons at the impact point, the red ring covers the blue exactly.
    composeFrame(true, {570, 320}, true, {570, 320});
    EXPECT_EQ(countInFrame(PreImpactBlue), 0);
    EXPECT_EQ(countInFrame(PostImpactRed), 181);

    // Overlapping rings: every pixel of the red ring is red, blue shows only outside it.
    const ScreenPoint blue{565, 318};
    const ScreenPoint red{570, 320};
    composeFrame(true, blue, true, red);
    const PixelSet redRing = ringPixelsInFrame(red);
    for (const auto& [x, y] : redRing)
        EXPECT_EQ(Frame.at(x, y), PostImpactRed) << text({x, y});
    int blueOutsideRed = 0;
    for (const auto& p : ringPixelsInFrame(blue))
        blueOutsideRed += redRing.count(p) == 0;
    EXPECT_GT(blueOutsideRed, 0);
    EXPECT_LT(blueOutsideRed, 181) << "the rings must overlap for this test";
    EXPECT_EQ(countInFrame(PreImpactBlue), blueOutsideRed);
}

TEST_F(FrameTest, EachMarkerOnlyIfAskedFor) {
    // drawn pre, drawn post -> blue pixels, red pixels (the rings far apart)
    const struct {
        bool pre, post;
        int blue, red;
    } rows[] = {
        {true, true, 181, 181}, {true, false, 181, 0}, {false, true, 0, 181}, {false, false, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("pre ") + (row.pre ? "yes" : "no") + ", post " +
                     (row.post ? "yes" : "no"));
        composeFrame(row.pre, {70, 320}, row.post, {570, 320});
        EXPECT_EQ(countInFrame(PreImpactBlue), row.blue);
        EXPECT_EQ(countInFrame(PostImpactRed), row.red);
    }
}

TEST_F(FrameTest, WithoutMarkersTheFrameIsTheBackground) {
    const RgbImage faceOn = makeBackground(BackgroundKind::CurvesFaceOn);
    createFrame(SceneSize, SceneSize, faceOn);
    EXPECT_EQ(Background, &faceOn) << "referred to, not copied";
    EXPECT_EQ(Frame.pixels, faceOn.pixels);
    composeFrame(true, {570, 320}, true, {500, 200});
    EXPECT_NE(Frame.pixels, faceOn.pixels);
    composeFrame(false, {570, 320}, false, {500, 200});
    EXPECT_EQ(Frame.pixels, faceOn.pixels);
}

TEST_F(FrameTest, SwitchingTheBackgroundShowsItWithoutMarkers) {
    composeFrame(true, {570, 320}, true, {500, 200});
    const RgbImage disc = makeBackground(BackgroundKind::DiscOnly);
    Background = &disc;
    copyBackgroundToFrame();
    EXPECT_EQ(Frame.pixels, disc.pixels);
}

// A composition restores only the pixels under the last markers; whatever came before, the frame
// must equal a fresh copy of the background with the new markers drawn on it. A long random walk of
// compositions - markers on and off, overlapping, at the frame's edges, left of the primary, and
// background switches between them - is compared with frames composed from scratch.
TEST_F(FrameTest, EveryCompositionEqualsOneFromAFreshBackground) {
    const RgbImage faceOn = makeBackground(BackgroundKind::CurvesFaceOn);
    const RgbImage tilted = makeBackground(BackgroundKind::CurvesTilted);
    createFrame(SceneSize, SceneSize, faceOn);
    std::mt19937 random(20220926); // fixed seed: a reproducible walk
    // Beyond the frame's edges by more than a ring's reach (14 pixels) on every side.
    std::uniform_int_distribution<int> coordinate(-20, SceneSize + 20);
    std::uniform_int_distribution<int> die(0, 9);
    for (int i = 0; i < 300; ++i) {
        if (const int roll = die(random); roll < 2) { // the user picks the other view
            Background = Background == &faceOn ? &tilted : &faceOn;
            if (roll == 0)
                copyBackgroundToFrame(); // as the window does; else the next composition must
        }
        const ScreenPoint pre{coordinate(random), coordinate(random)};
        const ScreenPoint post =
            die(random) < 3 ? pre : ScreenPoint{coordinate(random), coordinate(random)};
        const bool drawPre = die(random) > 1;
        const bool drawPost = die(random) > 1;
        composeFrame(drawPre, pre, drawPost, post);

        if (i % 3 != 2)
            continue; // several compositions in a row between the checks
        const RgbImage composed = Frame;
        copyBackgroundToFrame(); // from scratch, in place
        if (drawPre)
            DrawMoon(pre, PreImpactBlue);
        if (drawPost)
            DrawMoon(post, PostImpactRed);
        ASSERT_EQ(composed.pixels, Frame.pixels) << "composition " << i;
    }
}

// A composition on the background of the last one writes only where markers were or are: the
// squares of 29 x 29 pixels about the last markers' centres and about the new ones. Everything
// else is left as it stands (here marked with a colour no background has, which a full copy of
// the background, 1.6 MB a composition, would wipe out).
TEST_F(FrameTest, ACompositionWritesOnlyAboutTheLastAndTheNewMarkers) {
    const RgbImage faceOn = makeBackground(BackgroundKind::CurvesFaceOn);
    createFrame(SceneSize, SceneSize, faceOn);
    const ScreenPoint last[2] = {{570, 320}, {560, 300}};
    const ScreenPoint next[2] = {{100, 100}, {5, 630}};
    composeFrame(true, last[0], true, last[1]);
    const auto nearAny = [](int x, int y, std::initializer_list<ScreenPoint> centres) {
        for (const ScreenPoint c : centres)
            if (std::abs(x - c.x) <= 14 && std::abs(y - c.y) <= 14)
                return true;
        return false;
    };
    const Pixel mark = rgbPixel(1, 254, 3);
    for (int y = 0; y < SceneSize; ++y)
        for (int x = 0; x < SceneSize; ++x)
            if (!nearAny(x, y, {last[0], last[1], next[0], next[1]}))
                Frame.set(x, y, mark);
    const int marked = countInFrame(mark);
    composeFrame(true, next[0], true, next[1]);
    EXPECT_EQ(countInFrame(mark), marked);
    // And about the markers, the last ones and the new, the frame is what a fresh composition
    // makes: the last markers gone, the new ones drawn.
    const RgbImage composed = Frame;
    copyBackgroundToFrame();
    DrawMoon(next[0], PreImpactBlue);
    DrawMoon(next[1], PostImpactRed);
    for (int y = 0; y < SceneSize; ++y)
        for (int x = 0; x < SceneSize; ++x)
            if (nearAny(x, y, {last[0], last[1], next[0], next[1]})) {
                ASSERT_EQ(composed.at(x, y), Frame.at(x, y)) << "at " << x << ", " << y;
            }
}

// The window wraps Frame's buffer without copying, so compositions must never move it.
TEST_F(FrameTest, CompositionsKeepFramesBuffer) {
    const Pixel* buffer = Frame.pixels.data();
    composeFrame(true, {570, 320}, true, {272, 248});
    const RgbImage disc = makeBackground(BackgroundKind::DiscOnly);
    Background = &disc;
    composeFrame(true, {570, 320}, true, {272, 248});
    EXPECT_EQ(Frame.pixels.data(), buffer);
    EXPECT_EQ(Frame.width, SceneSize);
    EXPECT_EQ(Frame.height, SceneSize);
}

// --- What changed since the last present ---

FrameRect squareAbout(ScreenPoint centre) {
    const int left = std::max(0, centre.x - 14);
    const int top = std::max(0, centre.y - 14);
    const int right = std::min(SceneSize - 1, centre.x + 14);
    const int bottom = std::min(SceneSize - 1, centre.y + 14);
    return {left, top, right - left + 1, bottom - top + 1};
}

std::string text(const FrameChanges& changes) {
    if (changes.all)
        return "all";
    std::ostringstream out;
    for (int i = 0; i < changes.count; ++i) {
        const FrameRect& r = changes.rects[i];
        out << '(' << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ") ";
    }
    return out.str();
}

FrameChanges changesAtPresent;
void recordChanges() {
    changesAtPresent = frameChanges();
}

// What each present is told has changed, after what came before it: the squares about the last
// markers and the new ones, clipped to the frame and each once; all of it where more changed.
TEST_F(FrameTest, APresentIsToldWhatChanged) {
    setPresentHook(&recordChanges);
    const RgbImage disc = makeBackground(BackgroundKind::DiscOnly);
    const ScreenPoint a{570, 320}, b{500, 200}, c{100, 100}, d{5, 630};
    // what comes before (after a present showing markers at a and b), the composition -> changes
    // (none: all)
    const struct {
        const char* name;
        void (*before)(const RgbImage& disc);
        bool pre, post;
        ScreenPoint preAt, postAt;
        std::vector<FrameRect> changed;
    } rows[] = {
        {"markers moved",
         nullptr,
         true,
         true,
         c,
         d,
         {squareAbout(a), squareAbout(b), squareAbout(c), squareAbout(d)}},
        {"markers stayed", nullptr, true, true, a, b, {squareAbout(a), squareAbout(b)}},
        {"markers hidden", nullptr, false, false, c, d, {squareAbout(a), squareAbout(b)}},
        {"one marker", nullptr, false, true, c, {1000, 1000}, {squareAbout(a), squareAbout(b)}},
        {"another background", [](const RgbImage& bg) { Background = &bg; }, true, true, c, d, {}},
        {"background copied",
         [](const RgbImage&) { copyBackgroundToFrame(); },
         true,
         true,
         c,
         d,
         {}},
        {"frame made anew",
         [](const RgbImage&) { createFrame(SceneSize, SceneSize, *Background); },
         true,
         true,
         c,
         d,
         {}},
        {"a marker more",
         [](const RgbImage&) {
             DrawMoon({300, 300}, PreImpactBlue);
         },
         true,
         true,
         c,
         d,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        createFrame(SceneSize, SceneSize, white);
        composeFrame(true, a, true, b);
        EXPECT_TRUE(changesAtPresent.all) << "the first present after createFrame";
        composeFrame(true, a, true, b);
        if (row.before)
            row.before(disc);
        const std::uint64_t presents = frameChanges().present;
        composeFrame(row.pre, row.preAt, row.post, row.postAt);
        EXPECT_EQ(changesAtPresent.present, presents + 1);
        std::string expected = row.changed.empty() ? "all" : "";
        FrameChanges listed;
        listed.all = false;
        for (const FrameRect& r : row.changed)
            listed.rects[listed.count++] = r;
        if (!row.changed.empty())
            expected = text(listed);
        EXPECT_EQ(text(changesAtPresent), expected);
        // After the present, nothing has changed since.
        EXPECT_FALSE(frameChanges().all);
        EXPECT_EQ(frameChanges().count, 0);
    }
    // PresentFrame shows all of Frame, whatever wrote it.
    Frame.set(1, 1, PreImpactBlue);
    PresentFrame();
    EXPECT_TRUE(changesAtPresent.all);
}

// Whatever the compositions, every pixel in which a presented frame differs from the one presented
// before lies in what the present is told has changed: a random walk of compositions, markers
// moving, on and off, overlapping, at and beyond the frame's edges, and background switches.
TEST_F(FrameTest, EveryChangedPixelIsInTheChanges) {
    const RgbImage faceOn = makeBackground(BackgroundKind::CurvesFaceOn);
    const RgbImage tilted = makeBackground(BackgroundKind::CurvesTilted);
    createFrame(SceneSize, SceneSize, faceOn);
    static RgbImage presented; // the frame of the present before
    static int missed = 0;     // changed pixels outside the changes
    static int partial = 0;    // presents told of rectangles, not all
    presented = Frame;
    missed = partial = 0;
    setPresentHook([] {
        const FrameChanges& changes = frameChanges();
        partial += !changes.all;
        for (int y = 0; y < Frame.height && !changes.all; ++y)
            for (int x = 0; x < Frame.width; ++x) {
                if (Frame.at(x, y) == presented.at(x, y))
                    continue;
                bool inside = false;
                for (int i = 0; i < changes.count && !inside; ++i) {
                    const FrameRect& r = changes.rects[i];
                    inside =
                        x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
                }
                missed += !inside;
            }
        presented = Frame;
    });
    std::mt19937 random(20220927); // fixed seed: a reproducible walk
    std::uniform_int_distribution<int> coordinate(-20, SceneSize + 20);
    std::uniform_int_distribution<int> die(0, 9);
    for (int i = 0; i < 300; ++i) {
        if (const int roll = die(random); roll == 0) {
            Background = Background == &faceOn ? &tilted : &faceOn;
            if (die(random) < 5)
                copyBackgroundToFrame();
        }
        const ScreenPoint pre{coordinate(random), coordinate(random)};
        const ScreenPoint post =
            die(random) < 3 ? pre : ScreenPoint{coordinate(random), coordinate(random)};
        composeFrame(die(random) > 1, pre, die(random) > 1, post);
    }
    EXPECT_EQ(missed, 0);
    EXPECT_GT(partial, 200) << "most presents are told of rectangles";
}

// --- Presentation ---

int presentCount = 0;
void countPresent() {
    ++presentCount;
}

TEST_F(FrameTest, EachCompositionPresentsOnce) {
    presentCount = 0;
    setPresentHook(&countPresent);
    createFrame(SceneSize, SceneSize, white);
    copyBackgroundToFrame();
    DrawMoon({570, 320}, PostImpactRed);
    EXPECT_EQ(presentCount, 0) << "only a composition or PresentFrame presents";
    composeFrame(true, {570, 320}, true, {570, 320});
    EXPECT_EQ(presentCount, 1);
    composeFrame(false, {570, 320}, false, {570, 320});
    EXPECT_EQ(presentCount, 2);
    PresentFrame();
    EXPECT_EQ(presentCount, 3);
}

TEST_F(FrameTest, PresentingWithoutAHookDoesNothing) {
    PresentFrame();
    composeFrame(true, {570, 320}, true, {570, 320});
    EXPECT_EQ(countInFrame(PostImpactRed), 181);
}

} // namespace
