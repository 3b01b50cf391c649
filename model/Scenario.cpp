#include "Scenario.h"

#include "PlainWindow.h"

#include "Frame.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>

namespace {

using enum ScenarioAction;

// clang-format off

// The speed bar moved during a run, to its ends and to odd positions: each step's time step must
// follow the bar, at the step it moves.
constexpr ScenarioCommand SpeedDuringRun[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Press, "Button1"},             // "Start"
    {700, Speed, "", 100},             // speed bar
    {1300, Speed, "", 1},              // speed bar
    {1800, Speed, "", 63},             // speed bar
    {2600, Speed, "", 99},             // speed bar
    {3400, Press, "Button2"},          // "Ende"
};

// The view tilted, untilted and the curves hidden during a run: the orbits are projected with the
// tilt of the view the options select, from the next composition on.
constexpr ScenarioCommand TiltDuringRun[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Press, "Button1"},             // "Start"
    {600, Set, "RadioButton4", 1},     // "gekippt"
    {1400, Set, "RadioButton2", 1},    // "nein"
    {1900, Set, "RadioButton3", 1},    // "nicht gekippt"
    {2300, Speed, "", 100},            // speed bar
    {2700, Set, "RadioButton1", 1},    // "ja"
    {3000, Set, "RadioButton4", 1},    // "gekippt"
    {3700, Press, "Button2"},          // "Ende"
};

// The moons ticked off and on during a run: a marker goes from the next composition on and comes
// back likewise; Reset draws both whatever the check boxes say, and a new run keeps the choice.
constexpr ScenarioCommand MoonsDuringRun[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Press, "Button1"},             // "Start"
    {800, Set, "CheckBox2", 0},        // "nach dem 26.9.2022"
    {1600, Set, "CheckBox1", 0},       // "vor dem 26.9.2022"
    {2000, Set, "CheckBox2", 1},       // "nach dem 26.9.2022"
    {2400, Press, "Button5"},          // "Reset"
    {0, Press, "Button1"},             // "Start"
    {600, Set, "CheckBox1", 1},        // "vor dem 26.9.2022"
    {1000, Set, "CheckBox2", 0},       // "nach dem 26.9.2022"
    {1500, Press, "Button2"},          // "Ende"
};

// Pause and Weiter, a speed change while paused, and Start while paused and while running: a new
// run starts afresh and runs, whether the old one was paused or not.
constexpr ScenarioCommand PauseAndStart[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Press, "Button1"},             // "Start"
    {900, Press, "Button3"},           // "Pause"
    {900, Speed, "", 40},              // speed bar
    {900, Press, "Button4"},           // "Weiter"
    {1250, Press, "Button3"},          // "Pause"
    {1250, Press, "Button1"},          // "Start"
    {700, Press, "Button1"},           // "Start"
    {1100, Press, "Button3"},          // "Pause"
    {1100, Press, "Button5"},          // "Reset"
    {0, Press, "Button3"},             // "Pause"
    {0, Press, "Button1"},             // "Start"
    {1200, Press, "Button2"},          // "Ende"
};

// Midnight at an odd speed (0.148 s per step: the first midnight falls inside a step), "Info" and
// "Simulation" during the run, and a Reset and new run in the tilted view without curves.
constexpr ScenarioCommand MidnightAtOddSpeed[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Speed, "", 37},                // speed bar
    {0, Press, "Button1"},             // "Start"
    {6000, Press, "Button7"},          // "Info"
    {9000, Press, "Button6"},          // "Simulation"
    {19500, Press, "Button5"},         // "Reset"
    {0, Set, "RadioButton2", 1},       // "nein"
    {0, Set, "RadioButton4", 1},       // "gekippt"
    {0, Speed, "", 100},               // speed bar
    {0, Press, "Button1"},             // "Start"
    {7500, Press, "Button2"},          // "Ende"
};

// The speed bar's thumb dragged during a run, the pointer held while the run goes on: each step's
// time step follows the thumb while it moves, not only once it is let go.
constexpr ScenarioCommand DragDuringRun[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Press, "Button1"},             // "Start"
    {400, Drag, "", 80},               // the thumb taken and dragged, held
    {1200, Drag, "", 5},               // dragged on, still held
    {1700, Release, ""},                   // let go
    {2100, Drag, "", 100},             // taken again, to the right end
    {2600, Release, ""},                   // let go
    {3000, Press, "Button2"},          // "Ende"
};

// Hours that turn between midnights at full speed (0.4 s per step): the hour field follows every
// hour, not only the date's turns, through a Pause across the midnight.
constexpr ScenarioCommand HoursAtFullSpeed[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Speed, "", 100},               // speed bar
    {0, Press, "Button1"},             // "Start"
    {6800, Press, "Button3"},          // "Pause"
    {6800, Press, "Button4"},          // "Weiter"
    {16600, Press, "Button2"},         // "Ende"
};

// A typed hour while no run goes, then Info and Simulation: the field keeps what was typed until
// the run's next step writes the hour back; likewise typed during a run and while paused.
constexpr ScenarioCommand TypedHour[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation"
    {0, Type, "7"},                    // the hour field
    {0, Press, "Button7"},             // "Info"
    {0, Press, "Button6"},             // "Simulation"
    {0, Press, "Button1"},             // "Start"
    {300, Type, "abc"},                // the hour field
    {301, Press, "Button3"},           // "Pause"
    {301, Type, " Stunden: 5"},        // the hour field
    {301, Press, "Button7"},           // "Info"
    {301, Press, "Button6"},           // "Simulation"
    {301, Press, "Button4"},           // "Weiter"
    {900, Press, "Button2"},           // "Ende"
};

constexpr ScenarioCommand KeysAfterClicks[] = {
    // step, action, component, value
    {0, Press, "Button6"},             // "Simulation": the focus passes to "Info"
    {0, Set, "RadioButton4", 1},       // "gekippt", clicked: the focus on it
    {0, Key, "Backtab"},               // past "nicht gekippt", not selected, to the speed bar
    {0, Key, "Left"},                  // one step slower
    {0, Key, "Tab"},                   // "gekippt"
    {0, Key, "Tab"},                   // "vor dem 26.9.2022"
    {0, Key, "Space"},                 // unticked
    {0, Press, "Button1"},             // "Start"
    {700, Press, "Button7"},           // "Info", clicked: the panel over the view
    {700, Key, "Backtab"},             // the hour field
    {700, Key, "Backtab"},             // "nach dem 26.9.2022"
    {700, Key, "Space"},               // unticked
    {700, Key, "Tab"},                 // the hour field
    {700, Key, "Tab"},                 // "Info"
    {700, Key, "Tab"},                 // "Simulation", on the panel
    {1100, Key, "Space"},              // "Simulation": the focus passes to "Info"
    {1100, Key, "Backtab"},            // the hour field
    {1600, Press, "Button3"},          // "Pause", clicked: the focus passes to "Weiter"
    {1600, Key, "Backtab"},            // "Start"
    {1600, Key, "Tab"},                // "Weiter"
    {1601, Key, "Space"},              // "Weiter": the focus passes to "Pause"
    {2100, Press, "Button2"},          // "Ende"
};

// clang-format on

constexpr Scenario Scenarios[] = {
    {"speed-during-run", "the speed bar moved while the run goes: a run that ignores it fails",
     SpeedDuringRun},
    {"tilt-during-run",
     "the view options changed while the run goes: a run that steps the orbits with another tilt "
     "than the view's fails",
     TiltDuringRun},
    {"moons-during-run",
     "the moon check boxes changed while the run goes: a run that keeps drawing the red ring after "
     "\"nach dem 26.9.2022\" is unticked fails",
     MoonsDuringRun},
    {"pause-and-start",
     "Pause, Weiter, Start while paused and while running, Reset while paused: a run that halts a "
     "new run started while paused fails",
     PauseAndStart},
    {"midnight-odd-speed",
     "midnight at an odd speed, Info and Simulation during the run, a new run tilted without "
     "curves",
     MidnightAtOddSpeed},
    {"drag-during-run",
     "the speed bar's thumb dragged and held while the run goes: a run that keeps its old speed "
     "until the thumb is let go fails",
     DragDuringRun},
    {"hours-at-full-speed",
     "hours turning between midnights at full speed: a window whose hour field stands still "
     "between midnights fails",
     HoursAtFullSpeed},
    {"typed-hour",
     "the hour field typed into while stopped, running and paused, with Info and Simulation: a "
     "window that overwrites the typed hour before the run's next step fails",
     TypedHour},
    {"keys-after-clicks",
     "Tab, Shift+Tab, the space bar and the arrow keys after clicks, over the info panel and "
     "through a pause: a window whose Shift+Tab stays on a button just clicked fails",
     KeysAfterClicks},
};

void give(const ScenarioCommand& command, PlainWindow& window, RunState& run) {
    switch (command.action) {
    case Press:
        window.press(command.component, run);
        break;
    case Set:
        window.setChecked(command.component, command.value != 0, run);
        break;
    case Speed:
    case Drag: // the bar follows the thumb while it is dragged
        window.setSpeed(command.value);
        break;
    case Release:
        break;
    case Arrow:
    case Track: // a click on either moves the speed by one step towards it
        window.setSpeed(window.speed() + command.value * SpeedStep);
        break;
    case Type:
        window.typeHour(command.component);
        break;
    case Key: // the keys' effects need the focus: PlainReplay::give
        break;
    }
}

// The digest of what the plain window's view last presented.
std::string PresentedDigest;

void presentOnPlainView() {
    PresentedDigest = digestText(pixelDigest(Frame));
}

// What the plain window shows, read as a front end's replay reads its controls.
ShownWindow shownBy(const PlainWindow& window, std::string_view focus) {
    ShownWindow shown;
    shown.closed = window.closed();
    if (shown.closed)
        return shown;
    shown.view = window.showing("Panel6") ? "covered" : PresentedDigest;
    for (std::size_t i = 0; i < shown.readouts.size(); ++i)
        shown.readouts[i] = window.readout(i);
    shown.speed = window.speed();
    for (std::size_t i = 0; i < Components.size(); ++i) {
        const Component& c = Components[i];
        if (c.kind == ComponentKind::Button && window.showing(c.name)) {
            std::string& caption = shown.buttons.emplace_back(window.control(i).enabled ? "" : "-");
            caption += c.text;
        }
        if ((c.kind == ComponentKind::RadioButton || c.kind == ComponentKind::CheckBox) &&
            window.control(i).checked)
            shown.checked.emplace_back(c.text);
    }
    shown.description = viewDescription(window.options());
    shown.focus = focus;
    return shown;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

std::string shownReadouts(const ShownWindow& shown) {
    return " view " + shown.view + " date " + shown.readouts[0] + "." + shown.readouts[1] + "." +
           shown.readouts[2] + " hour \"" + shown.readouts[3] + "\"";
}

} // namespace

std::span<const Scenario> scenarios() {
    return Scenarios;
}

const Scenario* findScenario(std::string_view name) {
    const auto found = std::find_if(std::begin(Scenarios), std::end(Scenarios),
                                    [name](const Scenario& s) { return s.name == name; });
    return found == std::end(Scenarios) ? nullptr : found;
}

bool commandDue(const ScenarioCommand& command, const RunState& run) {
    return !stepping(run) || run.stepCount >= command.step;
}

std::string commandLine(const ScenarioCommand& command, std::int64_t stepCount) {
    std::string line = "C " + std::to_string(stepCount) + " ";
    switch (command.action) {
    case Press:
        line += "press " + std::string(command.component);
        break;
    case Set:
        line += "set " + std::string(command.component) + " " + std::to_string(command.value);
        break;
    case Speed:
        line += "speed " + std::to_string(command.value);
        break;
    case Drag:
        line += "drag " + std::to_string(command.value);
        break;
    case Release:
        line += "release";
        break;
    case Arrow:
        line += "arrow " + std::to_string(command.value);
        break;
    case Track:
        line += "track " + std::to_string(command.value);
        break;
    case Type:
        line += "type " + std::string(command.component);
        break;
    case Key:
        line += "key " + std::string(command.component);
        break;
    }
    return line + "\n";
}

bool startsRun(const ScenarioCommand& command, const RunState& run, std::string_view focus) {
    const bool start =
        (command.action == Press && command.component == "Button1") ||
        (command.action == Key && command.component == "Space" && focus == "Button1");
    return start && run.stopped;
}

std::string digestText(std::uint64_t digest) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

std::uint64_t textDigest(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    return hash;
}

std::string shownLine(std::int64_t step, const ShownWindow& shown) {
    std::string line = "W " + std::to_string(step);
    if (shown.closed)
        return line + " closed\n";
    return line + shownReadouts(shown) + " speed " + std::to_string(shown.speed) + " buttons " +
           joined(shown.buttons) + " checked " + joined(shown.checked) + " focus " + shown.focus +
           "\n";
}

std::string frameShownLine(std::int64_t step, const ShownWindow& shown) {
    return "F " + std::to_string(step) + shownReadouts(shown) + "\n";
}

void ShownRecord::command(const ScenarioCommand& command, std::int64_t stepCount) {
    text_ += commandLine(command, stepCount);
}

void ShownRecord::window(std::int64_t step, const ShownWindow& shown) {
    text_ += shownLine(step, shown);
    describe(step, shown);
}

void ShownRecord::frame(std::int64_t step, const ShownWindow& shown) {
    text_ += frameShownLine(step, shown);
    describe(step, shown);
}

void ShownRecord::describe(std::int64_t step, const ShownWindow& shown) {
    if (shown.closed || shown.description == description_)
        return;
    description_ = shown.description;
    text_ += "D " + std::to_string(step) + " " + description_ + "\n";
}

void ShownRecord::state(const RunState& run) {
    text_ += stateLine(run);
}

std::string replayScenario(const Scenario& scenario) {
    return replayCommands(scenario.commands);
}

PlainReplay::PlainReplay() {
    setPresentHook(&presentOnPlainView);
    resetRun(run, program.window); // the first activation's, not recorded
}

PlainReplay::~PlainReplay() {
    setPresentHook(nullptr);
}

void PlainReplay::advanceTo(const ScenarioCommand& command, ShownRecord* record) {
    while (!commandDue(command, run)) {
        program.window.run(run, program.pass, static_cast<int>(command.step - run.stepCount));
        if (record != nullptr && run.stepCount % StepsPerFrame == 0)
            record->frame(run.stepCount, shown());
    }
}

void PlainReplay::give(const ScenarioCommand& command) {
    PlainWindow& window = program.window;
    const bool starting = startsRun(command, run, focus);
    const auto checked = [&window](std::string_view name) {
        return window.control(indexOfComponent(name)).checked;
    };
    // A click gives the keyboard focus to the control clicked, before its command runs.
    switch (command.action) {
    case Press:
    case Set:
        focus = findComponent(command.component)->name;
        break;
    case Drag:
    case Arrow:
    case Track:
        focus = "ScrollBar1";
        break;
    case Type:
        focus = "Edit1";
        break;
    default:
        break;
    }
    if (command.action != Key) {
        ::give(command, window, run);
    } else if (focus.empty()) {
        // no control has the focus: the key reaches none
    } else if (command.component == "Tab" || command.component == "Backtab") {
        if (const std::string_view next = window.nextTabStop(focus, command.component == "Tab");
            !next.empty())
            focus = next;
    } else if (command.component == "Space") {
        // A push button pressed, a check box toggled, an option button selected (it is already)
        switch (findComponent(focus)->kind) {
        case ComponentKind::Button:
            window.press(focus, run);
            break;
        case ComponentKind::CheckBox:
        case ComponentKind::RadioButton:
            window.setChecked(
                focus, !checked(focus) || findComponent(focus)->kind == ComponentKind::RadioButton,
                run);
            break;
        default:
            break;
        }
    } else if (focus == "ScrollBar1") { // Left, Right: the thumb one step its way
        window.setSpeed(window.speed() + (command.component == "Left" ? -SpeedStep : SpeedStep));
    }
    // The focus passes on from a control that the command hid.
    if (!focus.empty() && !window.showing(focus))
        focus = window.focusAfterHiding(focus);
    if (starting && stepping(run))
        window.run(run, program.pass, 1);
}

ShownWindow PlainReplay::shown() const {
    return shownBy(program.window, focus);
}

std::string replayCommands(std::span<const ScenarioCommand> commands) {
    PlainReplay replay;
    ShownRecord record;
    for (const ScenarioCommand& command : commands) {
        replay.advanceTo(command, &record);
        record.command(command, replay.run.stepCount);
        replay.give(command);
        record.window(replay.run.stepCount, replay.shown());
    }
    record.state(replay.run);
    return record.text();
}
