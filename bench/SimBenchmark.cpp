// One whole core step as the run loop takes it: the four readout texts formed for the time at the
// start of the step and compared with the ones shown, both orbits stepped and projected, the
// simulated time advanced. Target: at most 150 ns a step.

#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Stands in for the four edit fields: a field is rewritten only when its text changes.
struct Readouts {
    std::string day, month, year, hour;
    long writes = 0;

    void set(std::string& field, const std::string& text) {
        if (field != text) {
            field = text;
            ++writes;
        }
    }
};

void BM_CoreStep(benchmark::State& state) {
    SetUpOrbits();
    TimeStep = timeStepAt(25); // the speed bar's start position
    Readouts shown;
    for (auto _ : state) {
        const DateTexts& date = dateTextsOf(mjdAt(SimTime));
        shown.set(shown.day, date.day);
        shown.set(shown.month, date.month);
        shown.set(shown.year, date.year);
        shown.set(shown.hour, hourText(SimTime));
        const StepMarkers markers = stepBothOrbits(TimeStep, Tilt);
        benchmark::DoNotOptimize(markers);
        SimTime += TimeStep;
    }
    state.counters["simulated_days"] = static_cast<double>(SimTime / 86400.0L);
    state.counters["field_writes"] = static_cast<double>(shown.writes);
}
BENCHMARK(BM_CoreStep);

// The parts on their own, to see where a step's time goes.
void BM_StepAndProjectOneOrbit(benchmark::State& state) {
    SetUpOrbits();
    Tilt = FaceOnTilt;
    for (auto _ : state) {
        StepOrbit(PostImpactOrbit, 0.1L);
        benchmark::DoNotOptimize(ProjectToScreen(PostImpactOrbit.r, PostImpactOrbit.phi, Tilt));
    }
}
BENCHMARK(BM_StepAndProjectOneOrbit);

void BM_DateTexts(benchmark::State& state) {
    Extended simTime = 0.0L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dateTextsOf(mjdAt(simTime)));
        simTime += 0.1L;
    }
}
BENCHMARK(BM_DateTexts);

void BM_HourText(benchmark::State& state) {
    Extended simTime = 0.0L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hourText(simTime));
        simTime += 0.1L;
    }
}
BENCHMARK(BM_HourText);

} // namespace
