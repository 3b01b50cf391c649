#pragma once
// One step of a run, as the run loop takes it and as every tool that retraces a run must take it:
// the time step from the speed bar's position, both orbits stepped, and on every StepsPerFrame-th
// step both projected and composed.

#include "OrbitModel.h"

#include <cstdint>
#include <limits>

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

// Steps both orbits of a run, StepOrbit on `pre` and on `post`, and projects both with the view
// tilt where the step composes (`project`); the markers are {} on the other steps. One per run.
//
// Why only there: a projection feeds nothing but the composition, which shows the markers of every
// StepsPerFrame-th step and no others; the orbits themselves never read a projection. The step
// takes cos(phi) of its own (cosOf), the same bits a projection's sinCos would have left it. So
// the angles, radii, frames and readouts are those of projecting at every step, bit for bit, for a
// sine and cosine pair per orbit less on the steps nobody sees.
//
// Each orbit's step factors (stepFactorsOf) are kept from step to step, with the elements and the
// time step they were formed from: formed again as soon as any of those differs in a bit (a
// set-up, the speed bar), so the step is StepOrbit's, bit for bit.
class OrbitPairStepper {
public:
    StepMarkers step(OrbitState& pre, OrbitState& post, Extended timeStep, std::int32_t tilt,
                     bool project);
    // How often the two orbits' factors have been formed: twice a set-up or speed, not per step.
    std::int64_t factorsFormed() const { return pre_.formed + post_.formed; }

private:
    struct KeptFactors {
        // What the factors were formed from; a NaN at first, which no set-up gives.
        Extended a = std::numeric_limits<double>::quiet_NaN();
        Extended e = 0.0L;
        Extended T = 0.0L;
        Extended timeStep = 0.0L;
        StepFactors factors{};
        std::int64_t formed = 0;

        const StepFactors& of(const OrbitState& orbit, Extended step);
    };
    KeptFactors pre_;
    KeptFactors post_;
};
