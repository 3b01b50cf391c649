#pragma once
// The three 640x640 backgrounds of the scene view: the primary as a grey disc at the centre, with
// or without the two orbit curves, face-on or with the orbital plane tilted by 12 degrees.

#include "OrbitModel.h"
#include "RgbImage.h"

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int SceneSize = 640; // [pixel], width and height

enum class BackgroundKind {
    CurvesFaceOn, // Image1: disc without outline, both curves face-on
    DiscOnly,     // Image2: disc with outline, no curves
    CurvesTilted, // Image4: disc with outline, both curves, view tilt 12 degrees
};

// All three kinds, for loops over the backgrounds.
inline constexpr std::array<BackgroundKind, 3> BackgroundKinds = {
    BackgroundKind::CurvesFaceOn, BackgroundKind::DiscOnly, BackgroundKind::CurvesTilted};

// "CurvesFaceOn", "DiscOnly", "CurvesTilted": for file names and test names.
const char* NameOf(BackgroundKind kind);

// Generates one background. Pure; takes the orbit elements from the orbit model's set-up values.
RgbImage MakeBackground(BackgroundKind kind);

// The same picture, made on the first call for that kind and kept for the rest of the process: the
// window takes its three pictures from here, so that every window after the first (the widget tests
// make one per case) skips the curves' hundred thousand orbit points, which cost seconds where
// Extended is done in software (about 3 s for the three under an arm64 emulator).
const RgbImage& sharedBackground(BackgroundKind kind);

// The primary's radius in the picture [pixel]; its centre is (PictureCentre, PictureCentre).
inline constexpr int DiscRadius = 80; // rows 240..400

// Within 80 pixels of the primary's centre: (x - 320)^2 + (y - 320)^2 <= 6400.
constexpr bool WithinPrimaryRadius(int x, int y) {
    return (x - PictureCentre) * (x - PictureCentre) + (y - PictureCentre) * (y - PictureCentre) <=
           DiscRadius * DiscRadius;
}

// A pixel lies behind the primary when it is left of the centre and within 80 pixels of it:
//   x < 320 and (x - 320)^2 + (y - 320)^2 <= 6400.
// Orbit curve pixels are hidden there. A marker ring applies the same test with its centre's x and
// the distance of its outer point (DrawMoon).
constexpr bool BehindPrimary(int x, int y) {
    return x < PictureCentre && WithinPrimaryRadius(x, y);
}

// --- The primary's disc ---

// The disc is 161 rows of pixels: row 320 + k and row 320 - k cover x = 320 - w(k) .. 320 + w(k)
// for k = 0..80. It holds every pixel within squared distance 6400 of (320, 320) plus 120 rim
// pixels just beyond (squared distance 6401..6437): 20,201 pixels, symmetric about both axes.
bool InDisc(int x, int y);

// The outline: the disc pixels with at least one of their four side neighbours outside the disc,
// a line one pixel wide (452 pixels).
bool OnDiscOutline(int x, int y);

// --- The orbit curves ---

// The curves are drawn at a slightly larger scale than the markers, so that they lie just outside
// the path of the marker centres (the blue circle's radius is 250.37 pixels, the markers' 249.60).
inline constexpr Extended CurveScale = 0.21065L; // [pixel/m]
// The largest angle step between two samples of a curve; at 250 pixels from the centre that is
// 0.025 pixel, so consecutive samples never skip a pixel.
inline constexpr Extended CurveAngleStep = 0.0001L; // [rad]

// One orbit curve: the projected path of an orbit over phi = -pi .. endAngle (both included).
struct OrbitCurve {
    Extended a;        // semi-major axis [m]
    Extended e;        // eccentricity [1]
    std::int32_t tilt; // view tilt [degrees]
    Extended endAngle; // [rad]
    Pixel colour;
};

// The curves of one background in drawing order (later ones cover earlier ones); none for DiscOnly.
std::vector<OrbitCurve> CurvesOf(BackgroundKind kind);

// The pixels the curve's path passes through, in path order, with immediate repeats dropped and
// hidden pixels included: the conic r = (1 - e^2) * a / (1 + e * cos(phi)) projected at CurveScale.
std::vector<ScreenPoint> CurvePath(const OrbitCurve& curve);
