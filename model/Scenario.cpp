#include "Scenario.h"

#include "PlainWindow.h"

#include <algorithm>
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
        window.setSpeed(command.value);
        break;
    }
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
    }
    return line + "\n";
}

std::string replayScenario(const Scenario& scenario) {
    PlainProgram program;
    PlainWindow& window = program.window;
    RunState run = program.run();
    resetRun(run, window); // the first activation's, not recorded

    std::string record;
    window.setTrace(&record);
    for (const ScenarioCommand& command : scenario.commands) {
        while (!commandDue(command, run))
            window.run(run, program.pass, static_cast<int>(command.step - run.stepCount));
        record += commandLine(command, run.stepCount);
        give(command, window, run);
    }
    record += stateLine(run);
    return record;
}
