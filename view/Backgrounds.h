#pragma once
// The three 640x640 backgrounds of the scene view: the primary as a grey disc at the centre, with
// or without the two orbit curves, face-on or with the orbital plane tilted by 12 degrees.

#include "RgbImage.h"

#include <array>

inline constexpr int SceneSize = 640; // [pixel], width and height

enum class BackgroundKind {
    CurvesFaceOn, // Image1: disc without outline, both curves face-on
    DiscOnly,     // Image2: disc with outline, no curves
    CurvesTilted, // Image4: disc with outline, both curves, view tilt 12 degrees
};

// Generates one background. Pure; takes the orbit elements from the orbit model's set-up values.
RgbImage MakeBackground(BackgroundKind kind);

// A pixel lies behind the primary when it is left of the centre and within 80 pixels of it:
//   x < 320 and (x - 320)^2 + (y - 320)^2 <= 6400.
// Marker rings and orbit curves are hidden there.
constexpr bool BehindPrimary(int x, int y) {
    return x < 320 && (x - 320) * (x - 320) + (y - 320) * (y - 320) <= 6400;
}
