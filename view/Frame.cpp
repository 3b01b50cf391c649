#include "Frame.h"

#include <algorithm>
#include <cmath>

RgbImage Frame;
const RgbImage* Background = nullptr;

namespace {

PresentHook presentHook = nullptr;
FrameChanges changes;
std::uint64_t changeCount = 0; // every change recorded in `changes`

constexpr Extended OuterRadius = 14.0L;   // [pixel]
constexpr Extended InnerRadius = 13.0L;   // [pixel]
constexpr Extended RingAngleStep = 0.02L; // [rad]
// No ring pixel lies farther from the centre along either axis [pixel].
constexpr int RingReach = static_cast<int>(OuterRadius);

// round(v), halves to even (lrint in the default rounding mode).
int roundToPixel(Extended v) {
    return static_cast<int>(extLrint(v));
}

std::vector<RingStep> computeMarkerRing() {
    std::vector<RingStep> ring;
    // s is a double, but each sum is formed in extended precision before it is stored back, and
    // the bound 2*pi is extended: together they fix the count at 315 angles, the last s = 6.28.
    for (double s = 0.0; 2.0L * Pi > s; s = static_cast<double>(s + RingAngleStep)) {
        const SinCos sc = sinCos(s);
        ring.push_back({{roundToPixel(sc.sin * OuterRadius), roundToPixel(sc.cos * OuterRadius)},
                        {roundToPixel(sc.sin * InnerRadius), roundToPixel(sc.cos * InnerRadius)}});
    }
    return ring;
}

void setFramePixel(int x, int y, Pixel colour) {
    if (Frame.contains(x, y))
        Frame.set(x, y, colour);
}

// What Frame holds besides its background. A composition must leave Frame equal to the background
// with the new markers on it; copying the whole background (1.6 MB) every time costs about as much
// as 40 us, while the last markers cover at most 362 pixels. So Frame remembers which background
// it was last copied from in full and the marker centres drawn on it since, and a composition puts
// back only those pixels. Anything else - another background, a reallocated Frame, more markers
// than a composition draws - falls back to the full copy. Frame is written by the functions here
// only.
struct FrameContents {
    const RgbImage* background = nullptr; // copied in full into Frame; null: unknown
    const Pixel* buffer = nullptr;        // Frame's buffer at that time
    ScreenPoint markers[2];               // centres drawn since
    int markerCount = 0;
    bool restorable() const {
        return background != nullptr && background == Background && buffer == Frame.pixels.data();
    }
};
FrameContents contents;

void frameChangedAll() {
    ++changeCount;
    changes.all = true;
    changes.count = 0;
}

// Adds the square of pixels within RingReach of `centre` along both axes, clipped to Frame, to
// the changes: where a marker about that centre was drawn or put back.
void frameChangedAbout(ScreenPoint centre) {
    ++changeCount;
    if (changes.all)
        return;
    const int left = std::max(0, centre.x - RingReach);
    const int right = std::min(Frame.width - 1, centre.x + RingReach);
    const int top = std::max(0, centre.y - RingReach);
    const int bottom = std::min(Frame.height - 1, centre.y + RingReach);
    if (left > right || top > bottom)
        return;
    const FrameRect square{left, top, right - left + 1, bottom - top + 1};
    for (int i = 0; i < changes.count; ++i)
        if (changes.rects[i] == square)
            return;
    if (changes.count == FrameChanges::Capacity)
        frameChangedAll();
    else
        changes.rects[changes.count++] = square;
}

// Presents Frame with the changes as they stand; after the present, Frame as presented is what
// the next changes are counted from. Should the hook change Frame itself (events handled while it
// paints), the changes stay for the next present to show.
void presentChanges() {
    ++changes.present;
    const std::uint64_t changesBefore = changeCount;
    if (presentHook != nullptr)
        presentHook();
    if (changeCount == changesBefore) {
        changes.all = false;
        changes.count = 0;
    }
}

void recordMarker(ScreenPoint centre) {
    if (contents.markerCount < 2)
        contents.markers[contents.markerCount++] = centre;
    else
        contents.background = nullptr; // more than a composition draws: copy in full next time
}

// Puts the background back under the markers drawn since the last full copy: the square of
// 29 x 29 pixels about each centre that holds its ring, row by row. Every other pixel of the square
// already shows the background (or another marker, which goes too), so the result is that of
// putting back the ring pixels alone, at a fraction of the work: a row copy each instead of 630
// pixel writes, each with its bounds checked.
void restoreUnderMarkers() {
    const int width = std::min(Frame.width, Background->width);
    const int height = std::min(Frame.height, Background->height);
    for (int i = 0; i < contents.markerCount; ++i) {
        const ScreenPoint centre = contents.markers[i];
        frameChangedAbout(centre);
        const int left = std::max(0, centre.x - RingReach);
        const int right = std::min(width - 1, centre.x + RingReach);
        const int top = std::max(0, centre.y - RingReach);
        const int bottom = std::min(height - 1, centre.y + RingReach);
        for (int y = top; y <= bottom && left <= right; ++y) {
            const auto row = Background->pixels.begin() +
                             static_cast<std::ptrdiff_t>(y) * Background->width + left;
            std::copy(row, row + (right - left + 1),
                      Frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * Frame.width + left);
        }
    }
    contents.markerCount = 0;
}

} // namespace

void createFrame(int width, int height, const RgbImage& background) {
    Frame = RgbImage(width, height);
    frameChangedAll();
    Background = &background;
    copyBackgroundToFrame();
}

BackgroundChoice chooseBackground(bool curvesShown, bool tilted) {
    if (curvesShown && !tilted)
        return {BackgroundKind::CurvesFaceOn, FaceOnTilt};
    if (!curvesShown && !tilted)
        return {BackgroundKind::DiscOnly, FaceOnTilt};
    if (curvesShown && tilted)
        return {BackgroundKind::CurvesTilted, TiltedTilt};
    return {BackgroundKind::DiscOnly, TiltedTilt};
}

void copyBackgroundToFrame() {
    contents = {};
    if (Background == nullptr)
        return;
    frameChangedAll();
    contents.background = Background;
    contents.buffer = Frame.pixels.data();
    const int width = std::min(Frame.width, Background->width);
    const int height = std::min(Frame.height, Background->height);
    for (int y = 0; y < height; ++y) {
        const auto row =
            Background->pixels.begin() + static_cast<std::ptrdiff_t>(y) * Background->width;
        std::copy(row, row + width,
                  Frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * Frame.width);
    }
}

const std::vector<RingStep>& markerRing() {
    static const std::vector<RingStep> ring = computeMarkerRing();
    return ring;
}

void DrawMoon(ScreenPoint centre, Pixel colour) {
    // A centre this far out has no pixel in Frame; leaving early also keeps the offsets below
    // from overflowing for absurd centres.
    if (centre.x < -RingReach || centre.y < -RingReach || centre.x >= Frame.width + RingReach ||
        centre.y >= Frame.height + RingReach)
        return;
    recordMarker(centre);
    frameChangedAbout(centre);
    // Only a moon left of the centre is behind the primary (in the tilted view). The outer point
    // decides for both pixels of an angle, so the hidden stretch of the ring ends squarely.
    const bool leftOfPrimary = centre.x < PictureCentre;
    for (const RingStep& step : markerRing()) {
        const int xo = centre.x + step.outer.x;
        const int yo = centre.y + step.outer.y;
        const Pixel c = leftOfPrimary && withinPrimaryRadius(xo, yo) ? DiscGrey : colour;
        setFramePixel(xo, yo, c);
        setFramePixel(centre.x + step.inner.x, centre.y + step.inner.y, c);
    }
}

void composeFrame(bool drawPreImpact, ScreenPoint preImpact, bool drawPostImpact,
                  ScreenPoint postImpact) {
    if (contents.restorable())
        restoreUnderMarkers();
    else
        copyBackgroundToFrame();
    if (drawPreImpact)
        DrawMoon(preImpact, PreImpactBlue);
    // Drawn last, so red lies over blue where the two rings overlap.
    if (drawPostImpact)
        DrawMoon(postImpact, PostImpactRed);
    presentChanges();
}

void setPresentHook(PresentHook hook) {
    presentHook = hook;
}

void PresentFrame() {
    frameChangedAll();
    presentChanges();
}

const FrameChanges& frameChanges() {
    return changes;
}
