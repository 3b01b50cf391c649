#pragma once
// The web edition's core: the run of the desktop program (sim/, view/ and the layout table, the
// same sources) behind a small C interface, exported from the WebAssembly module. The page draws
// the window from the layout table, forwards the commands, calls vk_run in slices between its own
// input handling and copies readouts and frames to the screen when their serials change. Nothing
// of the step, the readouts or the composition happens in the page's script.
//
// Strings returned are UTF-8, NUL-terminated and owned by the core: valid until the next call of
// the same function (vk_readout: until the next vk_run, vk_start or vk_reset). Pixel buffers are
// 8-bit RGBA rows, top row first, ready for ImageData; they stay at their address until vk_init is
// called in another module instance (the module never frees them), but the memory may grow, so the
// page takes a fresh view of HEAPU8 after every call that may allocate.
//
// The run state follows the desktop's handlers:
//   - vk_init builds the orbit model, the three backgrounds and the info page, then does what the
//     window does when it is first activated: a Reset (vk_reset).
//   - vk_start: "Start" - the date readouts at the impact, step count 0, orbits set up afresh, the
//     background of the current view options selected and presented; the run is running.
//   - vk_reset: "Reset" - the run stops; date and hour readouts at the impact, orbits set up, the
//     background selected and a frame with both markers at the impact point composed, whatever the
//     moon check boxes say.
//   - "Pause"/"Weiter" are the page's: while paused it simply does not call vk_run. "Ende" stops
//     the run (vk_stop) and ends the page.
//   - The view options change the background at once (copied into the frame and presented), as
//     the desktop's option handlers do; the moon check boxes are read at each composition.

#include <cstdint>

extern "C" {

// Builds the orbit model, the backgrounds and the decoded info page, then resets the run
// (vk_reset). Idempotent: a second call changes nothing.
void vk_init();

// The layout table (window/Layout.h) as a JSON array of the 36 components, in the order in which
// each parent holds them (later siblings lie above earlier ones):
//   {"name": "Button1",        component name
//    "kind": "Button",         Panel | PictureBox | PaintBox | Label | Button | RadioButton |
//                              CheckBox | Edit | ScrollBar
//    "parent": "Panel2",       "Form1" for the window's client area
//    "x": 38, "y": 24,         place in the parent's client area [pixel at 96 dpi]
//    "w": 75, "h": 25,         size [pixel]; for "sizedToText" labels the laid-out text's size
//    "text": "Start",          caption or initial text (UTF-8), "" when none
//    "font": "Emphasis",       None | Window | Heading | Option | Emphasis (see vk_fonts_json)
//    "shown": true,            visible at start
//    "checked": false,         selected at start (option buttons, check boxes)
//    "sizedToText": false}     labels take the size of their text
const char* vk_layout_json();

// The window's fonts, colours and fixed sizes as a JSON object:
//   {"face": "Liberation Sans",
//    "fonts": {"Window": {"px": 11, "bold": false, "colour": "#000000"}, ...},   per FontKey
//    "colours": {"window": "#414141", "panel": "#3c3c3c", "view": "#ffffff"},
//    "viewSize": 640, "viewGap": 8, "contentWidth": 1002, "contentHeight": 657,
//    "speed": {"min": 1, "max": 100, "start": 25, "step": 1},
//    "tabOrder": ["Button1", "Button4", ...]}                                    desktop tab order
const char* vk_fonts_json();

// The info page picture (RGBA) shown in Image5, and its size [pixel].
const std::uint8_t* vk_info_page_rgba();
int vk_info_page_width();
int vk_info_page_height();

// The background picture of a view-option state: curves "ja" (1) / "nein" (0) and "gekippt" (1) /
// "nicht gekippt" (0); selected as the desktop's option handlers do: the frame becomes a copy of
// the background and is presented (vk_frame_serial changes).
void vk_select_background(int curvesShown, int tilted);
// The view options in one call: curves and tilt as vk_select_background (selects the background
// only when either changed), and the two moon check boxes "vor dem 26.9.2022" (drawPre) and
// "nach dem 26.9.2022" (drawPost), read at the next composition.
void vk_set_view(int tilted, int drawOrbits, int drawPre, int drawPost);

// "Start" and "Reset", as above; vk_stop: the run stops without any other change ("Ende").
void vk_start();
void vk_reset();
void vk_stop();
// 1 while a run is going (after vk_start, until vk_reset or vk_stop), else 0.
int vk_running();

// Advances the run by at most maxSteps steps at the speed bar position `speed` (1..100, clamped),
// each step as the desktop's run loop takes it: the readouts of the time at the start of the step,
// both orbits stepped and projected, a composition every 500 steps (with the moons the check boxes
// ask for), then the simulated time advanced. Returns right after a composition, so the page can
// present it before the next slice. Returns the number of steps done; 0 when no run is going.
int vk_run(int maxSteps, int speed);

// The four readouts' texts, exactly as the desktop's fields show them: 0 "Tag" (Edit2),
// 1 "Monat" (Edit3), 2 "Jahr" (Edit4), 3 the hour field " Stunden:  N" (Edit1). nullptr for any
// other index.
const char* vk_readout(int i);
// Increments whenever any readout text changes. The hour field takes typing on the desktop and the
// run writes it again at its next step; the page does likewise: after a vk_run that did steps, it
// writes each field whose value differs from vk_readout.
int vk_readouts_serial();

// The frame (640 x 640 RGBA), and a serial that increments at every composition or presented
// background.
const std::uint8_t* vk_frame_rgba();
int vk_frame_serial();

// Steps done since the last Start (the desktop's StepCount).
double vk_step_count();

// The last composition's digest line, as velkara_run_digest prints it:
//   "F <step> <fnv-1a 64 of the frame's pixels, 16 hex digits> <pre x,y> <post x,y>"
// "" before the first composition of a run.
const char* vk_frame_digest();
// The run's state line as the digest tool prints it last:
//   "S <SimTime> <pre-impact phi> <post-impact phi>"   each to 25 significant digits
const char* vk_state_line();

// The digest tool's run inside the module, in slices (independent of the page's run: it sets the
// orbit model up afresh and leaves the page's run to be reset afterwards):
// vk_digest_begin sets up a run of the face-on (tilted 0) or tilted (1) view with both markers and
// the curves at speed `speed`; vk_digest_run advances it by at most maxSteps steps and returns the
// steps done; vk_digest_take returns the lines printed since the last take ("R ...", "F ...",
// each ending in "\n"); vk_digest_finish returns the final "S ..." line (with "\n").
// The lines of begin(speed, tilted), run until `steps` done, take + finish are byte for byte the
// output of `velkara_run_digest steps speed tilted`.
void vk_digest_begin(int speed, int tilted);
int vk_digest_run(int maxSteps);
const char* vk_digest_take();
const char* vk_digest_finish();

} // extern "C"
