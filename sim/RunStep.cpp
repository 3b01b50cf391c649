#include "RunStep.h"

Extended timeStepAt(int speedPosition) {
    return speedPosition * SecondsPerSpeedUnit;
}

StepMarkers stepBothOrbits(Extended timeStep, std::int32_t tilt) {
    StepOrbit(PreImpactOrbit, timeStep);
    const ScreenPoint pre = ProjectToScreen(PreImpactOrbit.r, PreImpactOrbit.phi, tilt);
    StepOrbit(PostImpactOrbit, timeStep);
    const ScreenPoint post = ProjectToScreen(PostImpactOrbit.r, PostImpactOrbit.phi, tilt);
    return {pre, post};
}
