#pragma once
// Random runs: seeded sequences of commands over everything a user does with the window (every
// button, the options and check boxes, the speed bar set, dragged and stepped by its arrows and
// track, the hour field typed into, Info and Simulation, Tab, Shift+Tab, the space bar and the
// arrow keys where the keyboard focus is), given while the run goes, is paused or
// stopped, at odd steps, ending with "Ende". The model's replay, the desktop window's and the
// page's must record the same (Scenario.h); the sequence depends on the seed alone, on every
// processor.

#include "Scenario.h"

#include <cstdint>
#include <vector>

// The commands of random run `seed`: `count` of them, then "Ende". Only what a user can do at that
// moment: a control that is shown and not covered by the info panel; the thumb let go before any
// other pointer input.
std::vector<ScenarioCommand> randomCommands(std::uint64_t seed, int count);
