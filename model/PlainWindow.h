#pragma once
// The window's controls as plain state, for a front end that draws them without a toolkit of its
// own (the web page, through the web core) and for the scripted runs the digest tool replays: what
// each control shows (shown, enabled, checked), the speed bar's position and the readouts' texts,
// with the input a user gives them (a press, an option set, the speed moved) turned into the
// window's commands, as the desktop's handlers do.

#include "Layout.h"
#include "Run.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class PlainWindow final : public RunWindow {
public:
    // `curvesFaceOn`, `discOnly`, `curvesTilted`: the backgrounds in BackgroundKinds' order, which
    // the boxes of BackgroundBoxes hold; they must outlive the window.
    PlainWindow(const RgbImage& curvesFaceOn, const RgbImage& discOnly,
                const RgbImage& curvesTilted);

    // --- Input ---

    // A click on a push button, which runs its command; nothing for a hidden or disabled button or
    // another kind of component. "Start" sets the run up; the caller then takes its steps (run).
    void press(std::string_view component, RunState& run);
    // An option button or check box set or cleared. An option button that becomes selected clears
    // the other of its group and selects the background; one cannot be cleared by itself.
    void setChecked(std::string_view component, bool checked, RunState& run);
    // The control that shows `option` set so that the option holds `value` (OptionControls), as
    // setChecked sets it.
    void setOption(bool ViewOptions::*option, bool value, RunState& run);
    // The speed bar moved to `position`, clamped to its range.
    void setSpeed(int position);
    // The hour field's text replaced by typing. The run writes its hour back at its next step (or
    // when the hour turns): until then the field shows what was typed.
    void typeHour(std::string_view text);

    // --- The run loop ---

    // Takes up to `maxSteps` passes while the run is stepping, and returns after a composition, so
    // that a caller that shows frames can present it. Returns the steps taken.
    int run(RunState& run, RunPass& pass, int maxSteps);

    // --- What the controls show ---

    struct ControlState {
        bool shown = true;
        bool enabled = true;
        bool checked = false;
    };
    // The state of the component at `index` in the layout table.
    const ControlState& control(std::size_t index) const { return controls_[index]; }
    // True when `component` and every panel it lies on are shown: what a user sees of it.
    bool showing(std::string_view component) const;
    // The readouts in ReadoutFields order.
    const std::string& readout(std::size_t i) const { return readouts_[i]; }
    // The control to take the keyboard focus from `lost`, now hidden (focusAfterHiding); empty
    // when none is shown.
    std::string_view focusAfterHiding(std::string_view lost) const;
    // The tab stop that Tab (`forward`) or Shift+Tab moves the keyboard focus to from `from`
    // (nextTabStop); empty where the focus would leave the window.
    std::string_view nextTabStop(std::string_view from, bool forward) const;
    // True once the window has closed ("Ende"): every control disabled.
    bool closed() const { return closed_; }
    // Increment whenever a control's state (or with it the view's description), a readout's text
    // changes.
    int controlsSerial() const { return controlsSerial_; }
    int readoutsSerial() const { return readoutsSerial_; }

    void setTrace(std::string* trace) { trace_ = trace; }

    // RunWindow
    ViewOptions options() const override;
    int speed() const override { return speed_; }
    const RgbImage& pictureOf(BackgroundKind kind) const override;
    void showDate(const DateTexts& date) override;
    void showHour(std::string_view text) override;
    void swapShown(std::string_view hidden, std::string_view shown) override;
    void setShown(std::string_view component, bool shown) override;
    void close() override;
    std::string* trace() const override { return trace_; }

private:
    ControlState& controlOf(std::string_view component);
    bool checked(std::string_view component) const;
    void setReadout(std::size_t i, std::string_view text);

    std::array<const RgbImage*, 3> pictures_;
    std::array<ControlState, Components.size()> controls_{};
    std::array<std::string, std::size(ReadoutFields)> readouts_;
    int speed_ = SpeedAtStart;
    bool closed_ = false;
    int controlsSerial_ = 0;
    int readoutsSerial_ = 0;
    std::string* trace_ = nullptr;
};

// A program without a toolkit, as it stands once its window is created (FormCreate): the three
// backgrounds, a window of plain controls showing them, and the run with its state. For the digest
// tool's runs, straight and scripted.
struct PlainProgram {
    PlainProgram();
    ~PlainProgram(); // Background no longer refers to the pictures
    PlainProgram(const PlainProgram&) = delete;
    PlainProgram& operator=(const PlainProgram&) = delete;

    const RgbImage curvesFaceOn;
    const RgbImage discOnly;
    const RgbImage curvesTilted;
    PlainWindow window;
    RunState state;
    RunPass pass;
};
