#include "RunStep.h"

Extended timeStepAt(int speedPosition) {
    return speedPosition * SecondsPerSpeedUnit;
}

const StepFactors& OrbitPairStepper::KeptFactors::of(const OrbitState& orbit, Extended step) {
    if (!(sameBits(orbit.a, a) && sameBits(orbit.e, e) && sameBits(orbit.T, T) &&
          sameBits(step, timeStep))) {
        factors = stepFactorsOf(orbit, step);
        ++formed;
        a = orbit.a;
        e = orbit.e;
        T = orbit.T;
        timeStep = step;
    }
    return factors;
}

StepMarkers OrbitPairStepper::step(OrbitState& pre, OrbitState& post, Extended timeStep,
                                   std::int32_t tilt, bool project) {
    stepOrbitWith(pre, pre_.of(pre, timeStep));
    stepOrbitWith(post, post_.of(post, timeStep));
    if (!project)
        return {};
    // sin(tilt) once per composition: a sine pair in StepsPerFrame steps, which a value kept from
    // one composition to the next did not save measurably (bench/SimBenchmark.cpp).
    const Extended tiltFactor = tiltFactorOf(tilt);
    return {projectOrbit(pre, tiltFactor), projectOrbit(post, tiltFactor)};
}
