// One whole core step as the run loop takes it: the four readout texts formed for the time at the
// start of the step and compared with the ones shown, both orbits stepped and projected, the
// simulated time advanced. Target: at most 150 ns a step.

#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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

// The arithmetic of a step on each extended type side by side: the x87 (long double, fsincos) and
// SoftExtended (the type of processors without an x87). Both orbits stepped and projected as
// stepAndProjectPair does it, with the simulated time summed; no readout texts.
template <class T> struct PairState { T a1, a2, e2, phi1, phi2, cos2, simTime; };

SinCos sinCosOf(long double x) {
    return sinCos(x);
}
SoftSinCos sinCosOf(SoftExtended x) {
    return softSinCos(x);
}
long roundOf(long double x) {
    return extLrint(x);
}
long roundOf(SoftExtended x) {
    return extLrint(x);
}

template <class T> void BM_OrbitPairStep(benchmark::State& state) {
    const T pi = 3.141592653589793238462643383279502884L;
    const T timeStep = 0.1L;
    const T scale = 0.21L;
    const T centre = 320;
    const T tilt = 1; // face-on: sin 90 degrees
    const OrbitElements elements = setUpElements();
    PairState<T> s{T(static_cast<long double>(elements.a1)),
                   T(static_cast<long double>(elements.a2)),
                   T(static_cast<long double>(elements.e2)),
                   -pi,
                   -pi,
                   -1,
                   0};
    const T root = extSqrt(1 - s.e2 * s.e2);
    std::int64_t checksum = 0;
    for (auto _ : state) {
        // pre-impact circle, then the post-impact ellipse with the cosine the last projection left
        s.phi1 = s.phi1 + (timeStep * 2 * pi) / T(42918);
        const T q = s.cos2 * s.e2 + 1;
        const T r2 = (1 - s.e2 * s.e2) * s.a2 / q;
        s.phi2 = s.phi2 + q * q * (timeStep * 2 * pi) / (root * root * root * T(40998));
        const auto sc1 = sinCosOf(s.phi1);
        const auto sc2 = sinCosOf(s.phi2);
        s.cos2 = sc2.cos;
        checksum += roundOf(centre - scale * (tilt * (sc1.cos * s.a1))) +
                    roundOf(scale * (sc1.sin * s.a1) + centre) +
                    roundOf(centre - scale * (tilt * (sc2.cos * r2))) +
                    roundOf(scale * (sc2.sin * r2) + centre);
        s.simTime += timeStep;
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["simulated_days"] = static_cast<double>(s.simTime / T(86400));
}
BENCHMARK(BM_OrbitPairStep<long double>);
BENCHMARK(BM_OrbitPairStep<SoftExtended>);

// The operations on their own, on a chain that depends on each result.
template <class T, int Operation> void BM_SoftOperation(benchmark::State& state) {
    T x = 1.2345678901234567890L;
    const T y = 1.0000000001L;
    for (auto _ : state) {
        if constexpr (Operation == 0)
            x = x + y;
        else if constexpr (Operation == 1)
            x = x * y;
        else if constexpr (Operation == 2)
            x = x / y;
        else
            x = extSqrt(x + y);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_SoftOperation<SoftExtended, 0>)->Name("BM_SoftExtended/add");
BENCHMARK(BM_SoftOperation<SoftExtended, 1>)->Name("BM_SoftExtended/mul");
BENCHMARK(BM_SoftOperation<SoftExtended, 2>)->Name("BM_SoftExtended/div");
BENCHMARK(BM_SoftOperation<SoftExtended, 3>)->Name("BM_SoftExtended/add+sqrt");

void BM_SoftSinCos(benchmark::State& state) {
    SoftExtended x = 1.5L;
    const SoftExtended step = 0.000123L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(softSinCos(x));
        x += step;
    }
}
BENCHMARK(BM_SoftSinCos);

} // namespace
