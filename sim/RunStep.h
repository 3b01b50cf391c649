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

// Steps both orbits of a run and projects them: StepOrbit on `pre` and the projection of its new
// angle and radius with the view tilt, then the same for `post`. Only a step that composes needs
// the markers: without `project` the orbits are stepped alone and the markers are {}. Holds the
// sine of the tilt it last projected with, which changes only when the user picks the other view.
// One per run.
class OrbitPairStepper {
public:
    StepMarkers step(OrbitState& pre, OrbitState& post, Extended timeStep, std::int32_t tilt,
                     bool project);

private:
    std::int32_t tilt_ = 0;
    Extended tiltFactor_ = tiltFactorOf(0);
};
