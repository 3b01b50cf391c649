#include "Backgrounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int Centre = PictureCentre; // the primary's centre, both axes [pixel]

// Half-width w(k) of the disc rows 320 + k and 320 - k [pixel]: the row covers 320 - w .. 320 + w.
constexpr std::array<int, DiscRadius + 1> DiscHalfWidth = {
    80, 80, 80, 80, 80, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 78, 78, 78, 78, 77, 77,
    77, 77, 76, 76, 76, 75, 75, 75, 74, 74, 74, 73, 73, 72, 72, 71, 70, 70, 69, 69, 68,
    68, 67, 67, 66, 65, 64, 64, 63, 62, 61, 60, 59, 59, 58, 57, 56, 55, 54, 53, 51, 50,
    49, 48, 46, 45, 44, 42, 40, 38, 37, 35, 33, 31, 28, 25, 22, 18, 14, 4};

// One point of a curve's path: the orbit's radius at phi, projected like a marker centre but at
// the curve scale; `tiltFactor` is sin(curve.tilt). The pieces of OrbitRadius and ProjectToScreen,
// from one sinCos where those two ask for the angle twice.
ScreenPosition curvePosition(const OrbitCurve& curve, Extended tiltFactor, Extended phi) {
    const SinCos sc = sinCos(phi);
    return projectUnrounded(conicRadius(curve.a, curve.e, sc.cos), sc, tiltFactor, CurveScale);
}

ScreenPoint curvePoint(const OrbitCurve& curve, Extended tiltFactor, Extended phi) {
    return pixelOf(curvePosition(curve, tiltFactor, phi));
}

// How far [pixel] a projected point can move at most between two samples angleStep apart:
// scale * |d(r cos(phi), r sin(phi)) / dphi| * angleStep, with the speed along the conic at most
// r + |dr/dphi| <= a(1 + e) + a(1 + e) e / (1 - e), and a tenth more for good measure.
double largestMove(const OrbitCurve& curve, Extended angleStep) {
    const double a = static_cast<double>(curve.a);
    const double e = static_cast<double>(curve.e);
    const double speed = a * (1 + e) + a * (1 + e) * e / (1 - e); // [m/rad]
    return 1.1 * static_cast<double>(CurveScale) * speed * static_cast<double>(angleStep);
}

// The distance [pixel] from a position to the edge of its pixel's rounding interval on the nearer
// axis: no point closer than that to the position leaves the pixel.
double marginInPixel(ScreenPosition position, ScreenPoint pixel) {
    const auto inside = [](Extended value, int rounded) {
        const double offset = static_cast<double>(value - static_cast<Extended>(rounded));
        return 0.5 - (offset < 0 ? -offset : offset);
    };
    return std::min(inside(position.x, pixel.x), inside(position.y, pixel.y));
}

// Sets every path pixel that does not lie behind the primary to the curve's colour.
void drawCurve(RgbImage& image, const OrbitCurve& curve) {
    for (const ScreenPoint p : curvePath(curve))
        if (!behindPrimary(p.x, p.y))
            image.set(p.x, p.y, curve.colour);
}

} // namespace

const char* nameOf(BackgroundKind kind) {
    switch (kind) {
    case BackgroundKind::CurvesFaceOn:
        return "CurvesFaceOn";
    case BackgroundKind::DiscOnly:
        return "DiscOnly";
    case BackgroundKind::CurvesTilted:
        return "CurvesTilted";
    }
    return "";
}

bool inDisc(int x, int y) {
    const int k = std::abs(y - Centre);
    return k <= DiscRadius && std::abs(x - Centre) <= DiscHalfWidth[k];
}

bool onDiscOutline(int x, int y) {
    return inDisc(x, y) &&
           !(inDisc(x - 1, y) && inDisc(x + 1, y) && inDisc(x, y - 1) && inDisc(x, y + 1));
}

std::vector<OrbitCurve> curvesOf(BackgroundKind kind) {
    const OrbitElements elements = setUpElements();
    switch (kind) {
    case BackgroundKind::CurvesFaceOn: {
        // The angle the pre-impact moon covers in one post-impact period T2: both curves are the
        // trails the two moons leave in the first 40998 s after the impact.
        const Extended blueEnd = StartAngle + 2.0L * Pi * PostImpactPeriod / PreImpactPeriod;
        return {{elements.a2, elements.e2, FaceOnTilt, Pi, PostImpactRed},
                {elements.a1, 0.0L, FaceOnTilt, blueEnd, PreImpactBlue}};
    }
    case BackgroundKind::DiscOnly:
        return {};
    case BackgroundKind::CurvesTilted:
        return {{elements.a2, elements.e2, TiltedTilt, Pi, PostImpactRed},
                {elements.a1, 0.0L, TiltedTilt, Pi, PreImpactBlue}};
    }
    return {};
}

std::vector<ScreenPoint> curvePath(const OrbitCurve& curve) {
    // Equal steps of at most CurveAngleStep; std::lerp hits the end angle exactly at t = 1.
    const Extended span = curve.endAngle - StartAngle;
    const long steps = std::max(1L, static_cast<long>(extCeil(span / CurveAngleStep)));
    const Extended tiltFactor = tiltFactorOf(curve.tilt);
    // The samples lie some 40 to a pixel. Where a sample lies farther inside its pixel than the
    // next k samples can move, those k land in the same pixel and would be dropped as repeats:
    // they are passed over without being computed. The path is the same, pixel for pixel.
    const double move = largestMove(curve, span / steps);
    constexpr double Slack = 1e-6; // [pixel], far beyond the rounding of a position
    std::vector<ScreenPoint> path;
    for (long i = 0;;) {
        const Extended t = static_cast<Extended>(i) / steps;
        const ScreenPosition position =
            curvePosition(curve, tiltFactor, extLerp(StartAngle, curve.endAngle, t));
        const ScreenPoint p = pixelOf(position);
        if (path.empty() || path.back() != p)
            path.push_back(p);
        if (i == steps)
            break;
        const double margin = marginInPixel(position, p) - Slack;
        const long unchanged = margin > 0 ? static_cast<long>(margin / move) : 0;
        i = std::min(steps, i + 1 + unchanged);
    }
    return path;
}

RgbImage makeBackground(BackgroundKind kind) {
    RgbImage image(SceneSize, SceneSize, White);

    // Face-on the outline pixels keep the fill colour, so that the disc shows no outline there.
    const bool outlined = kind != BackgroundKind::CurvesFaceOn;
    for (int k = -DiscRadius; k <= DiscRadius; ++k) {
        const int y = Centre + k;
        const int w = DiscHalfWidth[std::abs(k)];
        for (int x = Centre - w; x <= Centre + w; ++x)
            image.set(x, y, outlined && onDiscOutline(x, y) ? OutlineBlack : DiscGrey);
    }

    const std::vector<OrbitCurve> curves = curvesOf(kind);
    for (const OrbitCurve& curve : curves)
        drawCurve(image, curve);
    if (kind == BackgroundKind::CurvesFaceOn) {
        // The red orbit closes at the impact point, where both paths begin; the blue curve drawn
        // over it would otherwise cover that pixel.
        const OrbitCurve& red = curves.front();
        const ScreenPoint impact = curvePoint(red, tiltFactorOf(red.tilt), StartAngle);
        image.set(impact.x, impact.y, PostImpactRed);
    }

    const int last = SceneSize - 1;
    for (int i = 0; i < SceneSize; ++i) {
        image.set(last, i, EdgeGrey);
        image.set(i, last, EdgeGrey);
    }
    return image;
}
