#pragma once
// One step of a run, as the run loop takes it and as every tool that retraces a run must take it:
// the time step from the speed bar's position, both orbits stepped and projected, a composition
// every StepsPerFrame steps.

#include "OrbitModel.h"

#include <cstdint>

// Simulated seconds per step for each unit of the speed bar's position [s].
inline constexpr Extended SecondsPerSpeedUnit = 0.004L;
// A composition every this many steps: composing and presenting costs far more than a step.
inline constexpr std::int64_t StepsPerFrame = 500;

// TimeStep for a speed bar position (1..100): position * 0.004 s, formed in extended precision.
Extended timeStepAt(int speedPosition);

// Where the two markers land after one step.
struct StepMarkers {
    ScreenPoint pre;  // pre-impact moon (blue)
    ScreenPoint post; // post-impact moon (red)
};

// StepOrbit on PreImpactOrbit and ProjectToScreen of its new angle and radius with `tilt`, then the
// same for PostImpactOrbit: the results of that order, worked side by side (stepAndProjectPair).
// Leaves SimTime alone: the caller advances it after using the step's readouts.
StepMarkers stepBothOrbits(Extended timeStep, std::int32_t tilt);
