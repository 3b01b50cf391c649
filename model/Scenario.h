#pragma once
// Scripted runs: a table of scenarios, each a list of commands given at set steps of the run, and
// their replay on the shared run. Each front end replays the same commands through its own
// controls, reads what its controls and its view show, and must record the same lines, which are
// committed in tests/results/.
//
// A command is given once the run has reached its step (StepCount, counted from the latest
// Start), or at once while no run is stepping (before the first Start, while paused, after Reset):
// then no step would come. The record holds, in order:
//   "C <StepCount> <command>"   each command as it is given (commandLine)
//   "W <StepCount> ..."         what the window shows once the command has been handled (shownLine)
//   "F <StepCount> ..."         what the view and the readouts show after each composition of the
//                               run (frameShownLine)
//   "D <StepCount> <text>"      the view's description, whenever it differs from the last one
//                               recorded (after a W or F line)
//   "S ..."                     the state once the last command, "Ende", has closed the window
// A command is handled once the window has taken it and its events; a Start that begins a run
// while none is going is handled once the run has taken its first step (the desktop's run loop
// handles its first events after that step).

#include "PlainWindow.h"
#include "Run.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ScenarioAction {
    Press, // a click on the push button `component`
    Set,   // the option button or check box `component` set (value 1) or cleared (0) by a click
    Speed, // the speed bar moved to `value` (its value set, as a key or the end of a drag leave it)
    Drag,  // the speed bar's thumb taken with the pointer (unless held already) and dragged to
           // where it shows `value`; the button stays down
    Release, // the pointer's button let go
    Arrow,   // a click on the speed bar's arrow button, the left one (value -1) or the right (1)
    Track,   // a click on the speed bar's track beside the thumb, left of it (-1) or right (1)
    Type,    // the hour field's text replaced by `component`, typed into it after a click on it
    Key, // the key `component` pressed where the keyboard focus is: "Tab", "Backtab" (Shift+Tab),
         // "Space", "Left", "Right"
};

struct ScenarioCommand {
    std::int64_t step; // given once StepCount has reached it
    ScenarioAction action;
    std::string_view component; // the control; the text typed (Type)
    int value = 0;
};

struct Scenario {
    std::string_view name;
    std::string_view exercises; // what it exercises, and the fault it catches
    std::span<const ScenarioCommand> commands;
};

// The table of scenarios.
std::span<const Scenario> scenarios();
// The scenario of that name, or nullptr.
const Scenario* findScenario(std::string_view name);

// True once `command` is due: the run has reached its step, or is not stepping.
bool commandDue(const ScenarioCommand& command, const RunState& run);
// True when the command, given to a run in that state with the keyboard focus on `focus`, starts a
// run while none is going: its window is read after the run's first step.
bool startsRun(const ScenarioCommand& command, const RunState& run, std::string_view focus);
// "C <StepCount> press Button1", "C <StepCount> set CheckBox2 0", "C <StepCount> speed 100",
// "C <StepCount> drag 40", "C <StepCount> release", "C <StepCount> arrow -1",
// "C <StepCount> track 1", "C <StepCount> type <text>", "C <StepCount> key Tab", with "\n".
std::string commandLine(const ScenarioCommand& command, std::int64_t stepCount);

// What a window shows, as a replay reads it off the front end's controls and view.
struct ShownWindow {
    bool closed = false; // the window has closed ("Ende"): nothing else is read
    // The view's picture: FNV-1a 64 of its pixels as pixelDigest gives it (16 hex digits), or
    // "covered" while the info panel lies over it.
    std::string view;
    std::array<std::string, 4> readouts; // the fields' texts in ReadoutFields order
    int speed = 0;                       // the speed bar's position
    std::vector<std::string> buttons;    // the captions of the push buttons shown, in the layout
                                         // table's order; "-" before one that is disabled
    std::vector<std::string> checked;    // the captions of the options and check boxes set
    std::string description;             // the view's accessible description
    std::string focus; // the control with the keyboard focus (its component's name); empty: none
};

// "W <step> view <digest> date <d>.<m>.<y> hour "<text>" speed <n> buttons <a>,<b>,...
// checked <a>,<b>,... focus <component>\n", or "W <step> closed\n".
std::string shownLine(std::int64_t step, const ShownWindow& shown);
// "F <step> view <digest> date <d>.<m>.<y> hour "<text>"\n".
std::string frameShownLine(std::int64_t step, const ShownWindow& shown);
// The 16 hex digits of a digest.
std::string digestText(std::uint64_t digest);
// FNV-1a 64 of a text's bytes.
std::uint64_t textDigest(std::string_view text);

// A replay's record as it is written: W and F lines, each followed by a D line when the view's
// description has changed since the last one recorded.
class ShownRecord {
public:
    void command(const ScenarioCommand& command, std::int64_t stepCount);
    void window(std::int64_t step, const ShownWindow& shown);
    void frame(std::int64_t step, const ShownWindow& shown);
    void state(const RunState& run);
    const std::string& text() const { return text_; }

private:
    void describe(std::int64_t step, const ShownWindow& shown);
    std::string text_;
    std::string description_;
};

// The record of `scenario` replayed on the shared run with a window of plain controls, started up
// as the program starts (the first Reset not recorded).
std::string replayScenario(const Scenario& scenario);
// The same for any list of commands.
std::string replayCommands(std::span<const ScenarioCommand> commands);

// A program of plain controls as the replays start it: the first activation's Reset done, and
// what its view presents followed (shownBy).
class PlainReplay {
public:
    PlainReplay();
    ~PlainReplay();
    PlainReplay(const PlainReplay&) = delete;
    PlainReplay& operator=(const PlainReplay&) = delete;

    // Steps the run until `command` is due, recording each composition when `record` is given.
    void advanceTo(const ScenarioCommand& command, ShownRecord* record);
    // Gives the command through the plain controls; one that starts a run takes its first step.
    void give(const ScenarioCommand& command);
    ShownWindow shown() const;

    PlainProgram program;
    RunState& run = program.state;
    // The control with the keyboard focus: "Start" from the first activation on; a click gives it
    // to the control clicked, Tab and Shift+Tab move it along the tab stops.
    std::string_view focus = TabOrder[0];
};
