#pragma once
// Frame composition: every frame the view shows is composed off-screen in `Frame` (a copy of the
// current background with the moon markers drawn into it) and then presented in one piece, so no
// half-drawn frame is ever seen.

#include "Backgrounds.h"
#include "OrbitModel.h"
#include "RgbImage.h"

#include <cstdint>
#include <vector>

// The off-screen frame, 640x640, and the background every composition starts from (one of the
// three pictures, referred to, never copied).
extern RgbImage Frame;
extern const RgbImage* Background;

// Creates Frame with the given size, makes `background` the Background and copies it into Frame.
// Presents nothing. Frame's pixel buffer is allocated here and never again: a view that wraps
// Frame.pixels.data() without copying stays valid until the next createFrame.
void createFrame(int width, int height, const RgbImage& background);

// Which picture and view tilt the two option groups select:
//   curves shown | tilted | picture       | Tilt
//   yes          | no     | CurvesFaceOn  | 90
//   no           | no     | DiscOnly      | 90
//   yes          | yes    | CurvesTilted  | 12
//   no           | yes    | DiscOnly      | 12
struct BackgroundChoice {
    BackgroundKind picture;
    std::int32_t tilt; // [degrees]
    friend bool operator==(BackgroundChoice, BackgroundChoice) = default;
};
BackgroundChoice chooseBackground(bool curvesShown, bool tilted);

// Copies *Background into Frame at (0, 0), overwriting all of it (both are 640x640; a picture of
// another size would be clipped to Frame, as a canvas draws it). Does nothing without a Background.
void copyBackgroundToFrame();

// Draws one moon marker into Frame: a ring two pixels wide (radii 14 and 13 pixels) about `centre`,
// hidden (painted DiscGrey) where its outer point lies behind the primary. The ring's pixels are
// written in markerRing() order, outer then inner pixel of each angle; a pixel outside Frame is
// never written.
void DrawMoon(ScreenPoint centre, Pixel colour);

// One angle s of the marker ring: the offsets from the centre [pixel] of its outer and inner pixel,
//   outer = (round(sin s * 14), round(cos s * 14)),  inner = (round(sin s * 13), round(cos s * 13))
// rounded half to even.
struct RingStep {
    ScreenPoint outer;
    ScreenPoint inner;
    friend bool operator==(RingStep, RingStep) = default;
};

// The ring in drawing order: s = 0, 0.02, ..., 6.28 (315 angles, 630 writes on 181 distinct
// pixels), starting straight below the centre and running counter-clockwise on the screen. Computed
// once.
const std::vector<RingStep>& markerRing();

// A composition: the background, then the blue pre-impact marker, then the red post-impact marker
// over it (each only if asked for), then PresentFrame.
void composeFrame(bool drawPreImpact, ScreenPoint preImpact, bool drawPostImpact,
                  ScreenPoint postImpact);

// Shows Frame on the screen. The window installs the hook; without one this does nothing.
// PresentFrame shows all of Frame, whatever wrote it; a composition presents only what it changed
// (frameChanges).
using PresentHook = void (*)();
void setPresentHook(PresentHook hook);
void PresentFrame();

// A rectangle of Frame [pixel]: columns left .. left + width - 1, rows top .. top + height - 1.
struct FrameRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(FrameRect, FrameRect) = default;
};

// Where Frame has changed since the last present ended, as the functions here wrote it: either all
// of it, or the pixels inside `rects` (at most Capacity of them, each inside Frame, possibly
// overlapping). A composition on the background of the last one changes the squares of 29 x 29
// pixels about the last markers and about the new ones; createFrame, copyBackgroundToFrame,
// PresentFrame and more markers than a composition draws change all.
//
// A view that showed all of Frame while present number `present` ran, or after it ended, and
// shows every present since, needs to paint only the changes at the next one. Frame written other
// than through the functions here shows only at a PresentFrame.
struct FrameChanges {
    static constexpr int Capacity = 4;
    std::uint64_t present = 0; // the presents begun so far, the one running included
    bool all = true;
    int count = 0;
    FrameRect rects[Capacity];
};
const FrameChanges& frameChanges();
