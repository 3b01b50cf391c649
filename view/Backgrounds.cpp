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
// the curve scale.
ScreenPoint curvePoint(const OrbitCurve& curve, Extended phi) {
    OrbitState orbit{curve.a, curve.e, 0.0L, phi, 0.0L};
    OrbitRadius(orbit);
    return ProjectToScreen(orbit.r, phi, curve.tilt, CurveScale);
}

// Sets every path pixel that does not lie behind the primary to the curve's colour.
void drawCurve(RgbImage& image, const OrbitCurve& curve) {
    for (const ScreenPoint p : CurvePath(curve))
        if (!BehindPrimary(p.x, p.y))
            image.set(p.x, p.y, curve.colour);
}

} // namespace

const char* NameOf(BackgroundKind kind) {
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

bool InDisc(int x, int y) {
    const int k = std::abs(y - Centre);
    return k <= DiscRadius && std::abs(x - Centre) <= DiscHalfWidth[k];
}

bool OnDiscOutline(int x, int y) {
    return InDisc(x, y) &&
           !(InDisc(x - 1, y) && InDisc(x + 1, y) && InDisc(x, y - 1) && InDisc(x, y + 1));
}

std::vector<OrbitCurve> CurvesOf(BackgroundKind kind) {
    const OrbitElements elements = SetUpElements();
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

std::vector<ScreenPoint> CurvePath(const OrbitCurve& curve) {
    // Equal steps of at most CurveAngleStep; extLerp hits the end angle exactly at t = 1.
    const Extended span = curve.endAngle - StartAngle;
    const long steps = std::max(1L, static_cast<long>(extCeil(span / CurveAngleStep)));
    std::vector<ScreenPoint> path;
    for (long i = 0; i <= steps; ++i) {
        const Extended t = static_cast<Extended>(i) / steps;
        const ScreenPoint p = curvePoint(curve, extLerp(StartAngle, curve.endAngle, t));
        if (path.empty() || path.back() != p)
            path.push_back(p);
    }
    return path;
}

RgbImage MakeBackground(BackgroundKind kind) {
    RgbImage image(SceneSize, SceneSize, White);

    // Face-on the outline pixels keep the fill colour, so that the disc shows no outline there.
    const bool outlined = kind != BackgroundKind::CurvesFaceOn;
    for (int k = -DiscRadius; k <= DiscRadius; ++k) {
        const int y = Centre + k;
        const int w = DiscHalfWidth[std::abs(k)];
        for (int x = Centre - w; x <= Centre + w; ++x)
            image.set(x, y, outlined && OnDiscOutline(x, y) ? OutlineBlack : DiscGrey);
    }

    const std::vector<OrbitCurve> curves = CurvesOf(kind);
    for (const OrbitCurve& curve : curves)
        drawCurve(image, curve);
    if (kind == BackgroundKind::CurvesFaceOn) {
        // The red orbit closes at the impact point, where both paths begin; the blue curve drawn
        // over it would otherwise cover that pixel.
        const ScreenPoint impact = curvePoint(curves.front(), StartAngle);
        image.set(impact.x, impact.y, PostImpactRed);
    }

    const int last = SceneSize - 1;
    for (int i = 0; i < SceneSize; ++i) {
        image.set(last, i, EdgeGrey);
        image.set(i, last, EdgeGrey);
    }
    return image;
}

const RgbImage& sharedBackground(BackgroundKind kind) {
    // Made together on the first call (the window shows all three), thread-safe as any local
    // static.
    static const std::array<RgbImage, 3> pictures = {MakeBackground(BackgroundKinds[0]),
                                                     MakeBackground(BackgroundKinds[1]),
                                                     MakeBackground(BackgroundKinds[2])};
    for (std::size_t i = 0; i < BackgroundKinds.size(); ++i)
        if (BackgroundKinds[i] == kind)
            return pictures[i];
    return pictures[0];
}
