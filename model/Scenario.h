#pragma once
// Scripted runs: a table of scenarios, each a list of commands given at set steps of the run, and
// their replay on the shared run. Each front end replays the same commands through its own
// controls and must record the same lines, which are committed in tests/results/.
//
// A command is given once the run has reached its step (StepCount, counted from the latest
// Start), or at once while no run is stepping (before the first Start, while paused, after Reset):
// then no step would come. The record holds, in order:
//   "C <StepCount> <command>"   each command as it is given (commandLine)
//   "R ..." and "F ..."         the run's readout turns and compositions, and Reset's composition
//                               (RunPass, resetRun)
//   "S ..."                     the state once the last command, "Ende", has closed the window

#include "Run.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class ScenarioAction {
    Press, // a click on the push button `component`
    Set,   // the option button or check box `component` set (value 1) or cleared (0)
    Speed, // the speed bar moved to `value`
};

struct ScenarioCommand {
    std::int64_t step; // given once StepCount has reached it
    ScenarioAction action;
    std::string_view component;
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
// "C <StepCount> press Button1", "C <StepCount> set CheckBox2 0", "C <StepCount> speed 100",
// with "\n".
std::string commandLine(const ScenarioCommand& command, std::int64_t stepCount);

// The record of `scenario` replayed on the shared run with a window of plain controls, started up
// as the program starts (the first Reset not recorded).
std::string replayScenario(const Scenario& scenario);
