#pragma once
// The web edition's core: the window's description and its run (model/, over sim/ and view/, the
// same sources as the desktop program) behind a small C interface, exported from the WebAssembly
// module. The page builds its DOM from the description, forwards every input (a press of a button,
// an option or check box set, the speed bar moved), applies the control states the core reports,
// calls vk_run in slices between its own input handling and copies readouts and frames to the
// screen when their serials change. The run's rules (what a command does, which buttons are then
// shown, when a run holds) are the model's, as on the desktop; the page keeps none of them.
//
// Components are named by their index in the description's "components" array (0..35).
//
// Strings returned are UTF-8, NUL-terminated and owned by the core: valid until the next call of
// the same function (vk_readout: until the next call that steps or commands). Pixel buffers are
// 8-bit RGBA rows, top row first, ready for ImageData; they stay at their address until vk_init is
// called in another module instance (the module never frees them), but the memory may grow, so the
// page takes a fresh view of HEAPU8 after every call that may allocate.

#include <cstdint>

extern "C" {

// Builds the orbit model, the backgrounds and the decoded info page, then does what the window
// does when it is first activated: a Reset. Idempotent: a second call changes nothing.
void vk_init();

// The window's description as one JSON object:
//   {"title": "Velkara-Asteroid",
//    "face": "Liberation Sans",
//    "fonts": {"Window": {"px": 11, "bold": false, "colour": "#000000"}, ...},      per font key
//    "colours": {"window": "#414141", "panel": "#3c3c3c", "view": "#ffffff", ...},  named colours
//    "viewSize": 640, "viewGap": 8, "contentWidth": 1002, "contentHeight": 657,     [pixel]
//    "speed": {"min": 1, "max": 100, "start": 25, "step": 1, "thumb": 17},
//    "tabOrder": ["Button1", "Button4", ...],
//    "readouts": ["Edit2", "Edit3", "Edit4", "Edit1"],                      order of vk_readout
//    "components": [ one object per component, in the order in which each parent holds them
//                    (later siblings lie above earlier ones):
//      {"name": "Button1", "kind": "Button", "parent": "Panel2",
//       "x": 38, "y": 24, "w": 75, "h": 25,       place in the parent [pixel at 96 dpi]
//       "text": "Start",                           caption or initial text, "" when none
//       "font": "Emphasis",                        a key of "fonts", or "None"
//       "ground": "panel",                         a key of "colours", or "" (parent shows through)
//       "shown": true, "checked": false, "sizedToText": false, "readOnly": false,
//       "accessibleName": "Start", "description": "Startet ...",   "" where the name says it all
//       "labels": "",                              the component this label names, or ""
//       "group": "",                               the option group of a radio button, or ""
//       "labelledBy": "",                          the heading that names a panel, or ""
//       "picture": "InfoPage"}, ...]}              of a picture box only: what it holds, the info
//                                                  page or a background ("CurvesFaceOn", ...)
const char* vk_description_json();

// The info page picture (RGBA) shown in Image5, and its size [pixel].
const std::uint8_t* vk_info_page_rgba();
int vk_info_page_width();
int vk_info_page_height();
// The info page at twice the pixels (RGBA), for a screen of 1.5 or more device pixels per CSS
// pixel, scaled down by area to `width` x `height` pixels (scaleDownByArea): at most twice the
// page's size, which gives it as it is. Null for any other size. Decoded at the first call; none
// of this is made before.
const std::uint8_t* vk_info_page_2x_rgba(int width, int height);

// --- Input: what the user did to a control ---

// A click on the push button `component` ("Start", "Pause", "Weiter", "Reset", "Ende", "Info",
// "Simulation"). Does nothing for a hidden or disabled button, or another kind of component.
void vk_press(int component);
// An option button or a check box set to `checked` (1) or cleared (0). An option button that
// becomes selected clears the other of its group and selects the background at once; the check
// boxes are read at the next composition.
void vk_set_checked(int component, int checked);
// The speed bar's position (clamped to its range), read at every step.
void vk_set_speed(int position);

// --- What the controls show ---

// Increments whenever a control's state below changes (shown, enabled, checked) or the view's
// description does.
int vk_controls_serial();
// The state of `component`: bit 0 shown, bit 1 enabled, bit 2 checked. -1 for no component.
int vk_control_state(int component);
// The speed bar's position.
int vk_speed();
// The component to take the keyboard focus from `component`, which had it and is hidden now (itself
// or a panel it lies in): its index, or -1 when no control is shown.
int vk_focus_after_hiding(int component);
// The component Tab (forward 1) or Shift+Tab (0) moves the keyboard focus to from `component`, or
// -1 where the focus would leave the window.
int vk_next_tab_stop(int component, int forward);
// Where the memory the module has used ends [byte]: above it lies memory never written.
unsigned vk_memory_in_use();
// What the view shows with the options in force, for assistive technology.
const char* vk_view_description();
// 1 once "Ende" was pressed: the run is over and every control disabled; the page ends.
int vk_ended();

// --- The run ---

// The run's flags: bit 0 set while a run is going (Start until Reset or Ende: not Stopped), bit 1
// while it is held (Paused).
int vk_run_flags();
// 1 while vk_run would advance: a run is going (after "Start", until "Reset" or "Ende") and is not
// held by "Pause". The page schedules its slices while this is 1.
int vk_stepping();
// Advances the run by at most maxSteps steps, each as the desktop's run loop takes it: the speed
// read, the readouts of the time at the start of the step, both orbits stepped, a composition
// every 500 steps (with the moons the check boxes ask for), then the simulated time advanced.
// Returns right after a composition, so the page can present it before the next slice. Returns the
// number of steps done; 0 while not stepping.
int vk_run(int maxSteps);

// The four readouts' texts in the description's "readouts" order, exactly as the desktop's fields
// show them (day, month, year, and the hour field " Stunden:  N"). nullptr for any other index.
const char* vk_readout(int i);
// Increments whenever any readout text changes. The hour field takes typing, and the run writes it
// again at its next step: after a vk_run that did steps, the page writes each field whose value
// differs from vk_readout.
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
// The hour field's text as typed into it (UTF-8): the field shows it until the run writes its hour
// back at its next step, or the hour turns.
void vk_type_hour(const char* text);

// The record of random run `seed` of `count` commands (RandomRuns.h) as the model's replay writes
// it, for a test's own instance of the module: the page's run is reset afterwards.
const char* vk_random_record(double seed, int count);

// The run's state line as the digest tool prints it last:
//   "S <SimTime> <pre-impact phi> <post-impact phi>"   each to 25 significant digits
const char* vk_state_line();

// The digest tool's straight run inside the module, in slices (independent of the page's run: it
// sets the orbit model up afresh and leaves the page's run reset afterwards): vk_digest_begin sets
// up a run of the face-on (tilted 0) or tilted (1) view with both markers and the curves at speed
// `speed`; vk_digest_run advances it by at most maxSteps steps and returns the steps done;
// vk_digest_take returns the lines printed since the last take; vk_digest_finish returns the final
// "S ..." line (with "\n") and resets the page's run. The lines of begin(speed, tilted), run until
// `steps` done, take + finish are byte for byte the output of `velkara_run_digest steps speed
// tilted`.
void vk_digest_begin(int speed, int tilted);
int vk_digest_run(int maxSteps);
const char* vk_digest_take();
const char* vk_digest_finish();

} // extern "C"
