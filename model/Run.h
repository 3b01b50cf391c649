#pragma once
// One run of the simulation, as the desktop's run loop, the web core and the digest tool all take
// it: the pass of one step, what each command does to the run's state and which controls it then
// shows or hides, and the background the options select. The state (RunState) is handed in: the
// desktop keeps it in its window unit's globals, the web core and the digest tool in their own.
// Nothing here holds state between calls beyond what it is handed.

#include "Backgrounds.h"
#include "Description.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "RgbImage.h"
#include "RunStep.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The run's state, declared here alone: the desktop's window unit keeps one as its globals (each of
// its names refers to a field here), the web core and the digest tool keep theirs in their own
// program. As the window is created: neither stopped nor paused. Not copied: every command and
// pass works on its owner's one.
struct RunState {
    bool stopped = false;         // the run ends at its next check
    bool paused = false;          // the run holds after the current step
    std::int64_t stepCount = 0;   // steps since the last Start; 64 bits, never overflows
    OrbitState preImpactOrbit{};  // drawn blue
    OrbitState postImpactOrbit{}; // drawn red
    Extended simTime = 0.0L;      // simulated time since the impact instant [s]
    Extended timeStep = 0.0L;     // simulated seconds per step [s]
    std::int32_t tilt = 0;        // view tilt [degrees]

    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;
};

// The picture boxes of the view that hold the backgrounds, in BackgroundKinds' order, and the one
// on the info panel that holds the info page.
struct BackgroundBox {
    BackgroundKind kind;
    std::string_view box;
};
inline constexpr BackgroundBox BackgroundBoxes[] = {
    {BackgroundKind::CurvesFaceOn, "Image1"},
    {BackgroundKind::DiscOnly, "Image2"},
    {BackgroundKind::CurvesTilted, "Image4"},
};
inline constexpr std::string_view InfoPageBox = "Image5";

// The box that holds the background `kind`.
std::string_view boxOf(BackgroundKind kind);
// The background the picture box `box` holds; nullptr for the info page's box or another name.
const BackgroundKind* backgroundIn(std::string_view box);

// What the run needs of the window it runs in: the options and speed its controls hold, the
// background pictures, the readouts and the controls the commands show or hide. Each front end
// implements it over its own controls.
class RunWindow {
public:
    // The two option groups and the moon check boxes as they stand.
    virtual ViewOptions options() const = 0;
    // The speed bar's position (SlowestSpeed..FastestSpeed) as it stands, read at every step.
    virtual int speed() const = 0;
    // The picture the window holds for a background, in its box (boxOf).
    virtual const RgbImage& pictureOf(BackgroundKind kind) const = 0;
    // Writes the three date fields; the hour field.
    virtual void showDate(const DateTexts& date) = 0;
    virtual void showHour(std::string_view text) = 0;
    // "Pause" and "Weiter" take turns at one place: `hidden` is hidden and `shown` shown.
    virtual void swapShown(std::string_view hidden, std::string_view shown) = 0;
    // Shows or hides a component (the info panel).
    virtual void setShown(std::string_view component, bool shown) = 0;
    // Closes the window ("Ende").
    virtual void close() = 0;
    // Where the run's record goes while a scripted run is replayed (see RunPass), else nullptr.
    virtual std::string* trace() const { return nullptr; }

    // The hour field's text has changed since the run last wrote it: typed, pasted, or set through
    // the accessibility interface. The run writes its hour back at its next step (RunPass::step);
    // until then the field shows that text. Otherwise the run writes the hour only when it turns,
    // so that a step costs no comparison of the field's text.
    void hourFieldChanged() { hourFieldChanged_ = true; }

protected:
    RunWindow() = default;
    RunWindow(const RunWindow&) = default;
    RunWindow& operator=(const RunWindow&) = default;
    ~RunWindow() = default;

private:
    friend class RunPass;
    bool hourFieldChanged_ = false;
};

// The control that takes the keyboard focus when `lost`, which has it, is hidden (itself or a
// panel it lies in): the control shown in its place (the same parent and place, as "Pause" and
// "Weiter" take turns), else the nearest tab stop before it in TabOrder that is shown ("Info", the
// control that brings the hidden info panel back, after "Simulation"). Left to pass along the tab
// order, the focus would reach "Ende" after "Pause" or "Start" after "Simulation", where the next
// press of the space bar would end the program or start, restart or end the run and lose its
// progress; left alone, it would fall out of the window. `shown(name)`: whether a component is
// shown itself once the change is made; the panels it lies in are looked up in the layout table.
// Empty when no control is shown.
std::string_view focusAfterHiding(std::string_view lost,
                                  const std::function<bool(std::string_view)>& shown);

// The tab stop that Tab (`forward`) or Shift+Tab moves the keyboard focus to from `from`: the next
// (or the one before) in TabOrder that is shown with the panels it lies in and, for an option
// button, selected. Empty when none is left that way: the focus would leave the window.
std::string_view nextTabStop(std::string_view from, bool forward,
                             const std::function<bool(std::string_view)>& shown,
                             const std::function<bool(std::string_view)>& checked);

// True while the run loop takes steps: a run is going (not stopped) and is not held by Pause.
inline bool stepping(const RunState& run) {
    return !run.stopped && !run.paused;
}

// One pass of the run loop after another, as the loop takes them: a RunPass lives as long as the
// loop (the readout clock and the stepper carry what the next pass needs).
class RunPass {
public:
    // One step, the loop's pass up to its event handling:
    //   1. StepCount + 1 (a StepCount of 0 is a fresh run: the readouts are formed afresh);
    //   2. TimeStep from the speed bar's position (window.speed(), 1..100);
    //   3. the readouts of the time at the start of the step, written where they turned;
    //   4-5. both orbits stepped, and projected when the step composes;
    //   6. every StepsPerFrame steps a composition with the moons the check boxes ask for;
    //   7. SimTime advanced by TimeStep;
    //   8. the hour written back, if the hour field has changed since the run last wrote it
    //      (RunWindow::hourFieldChanged).
    // With a trace, a readout turn is recorded as "R <step> <day>.<month>.<year><hour text>" and a
    // composition as frameLine gives it.
    ReadoutTurn step(RunState& run, RunWindow& window);

    // The readouts at the time the last step started.
    const ReadoutClock& readouts() const { return readouts_; }
    // Where the markers of the last composition stand.
    const StepMarkers& composed() const { return composed_; }

private:
    ReadoutClock readouts_;
    OrbitPairStepper orbits_;
    StepMarkers composed_{};
};

// --- The commands, in the order of their steps ---

// SelectBackground: the picture and view tilt the option groups select become Background and
// Tilt; the frame becomes the bare background and is presented.
void selectBackground(RunState& run, const RunWindow& window);
// The window's creation: Background the face-on picture ("ja", "nicht gekippt"), Frame made from
// it at `size` [pixel], neither stopped nor paused. Nothing is presented.
void createRun(RunState& run, const RunWindow& window, int size);
// "Start", up to the run loop, which the caller then runs: the date at the impact, "Pause" shown,
// StepCount 0, the orbits set up afresh, the background selected.
void startRun(RunState& run, RunWindow& window);
// "Pause": "Weiter" shown in its place; the run holds.
void pauseRun(RunState& run, RunWindow& window);
// "Weiter": "Pause" shown in its place; the run goes on.
void continueRun(RunState& run, RunWindow& window);
// "Reset": the run stops; readouts at the impact, "Pause" shown, the orbits set up, the background
// selected and a composition with both markers at the impact point, whatever the check boxes say.
void resetRun(RunState& run, RunWindow& window);
// The End command, however it comes (Ende, the window closed): the run stops and holds no more.
void endRun(RunState& run);
// "Ende": the End command, then the window closes.
void closeRun(RunState& run, RunWindow& window);
// "Info" and "Simulation": the info panel shown or hidden. Neither touches the run.
void showInfo(RunWindow& window);
void hideInfo(RunWindow& window);

// --- Lines of a run's record, as the digest tool prints them ---

// "F <step> <fnv-1a 64 of Frame's pixels, 16 hex digits> <pre x,y> <post x,y>\n".
std::string frameLine(std::int64_t step, ScreenPoint pre, ScreenPoint post);
// "S <SimTime> <pre-impact phi> <post-impact phi>\n", each to 25 significant digits.
std::string stateLine(const RunState& run);
