#include "RunStep.h"

#include <initializer_list>
#include <utility>

Extended timeStepAt(int speedPosition) {
    return speedPosition * SecondsPerSpeedUnit;
}

StepMarkers OrbitPairStepper::step(OrbitState& pre, OrbitState& post, Extended timeStep,
                                   std::int32_t tilt, bool project) {
    if (!project) {
        StepOrbit(pre, timeStep);
        StepOrbit(post, timeStep);
        return {};
    }
    if (tilt != tilt_) {
        tiltFactor_ = tiltFactorOf(tilt);
        tilt_ = tilt;
    }
    StepMarkers markers{};
    for (auto [orbit, marker] : {std::pair{&pre, &markers.pre}, std::pair{&post, &markers.post}}) {
        StepOrbit(*orbit, timeStep);
        *marker = projectOrbit(*orbit, tiltFactor_);
    }
    return markers;
}
