#include "RunStep.h"

Extended timeStepAt(int speedPosition) {
    return speedPosition * SecondsPerSpeedUnit;
}

StepMarkers stepBothOrbits(Extended timeStep, std::int32_t tilt) {
    const ScreenPointPair markers =
        stepAndProjectPair(PreImpactOrbit, PostImpactOrbit, timeStep, tilt);
    return {markers.first, markers.second};
}
