// One whole core step as the run loop takes it: the readouts moved to the time at the start of the
// step and those that turned written, both orbits stepped and projected, the simulated time
// advanced. Target: at most 150 ns a step.
//
// Each piece of work the run keeps from step to step must earn its place, so the same step is also
// measured without each of them, in the same run:
//   BM_CoreStep                 the run's step (ReadoutClock, OrbitPairStepper)
//   BM_CoreStepFreshReadouts    the four texts formed at every step and compared with the fields
//   BM_CoreStepFreshOrbitTrig   sin and cos of each angle computed again for the next step
//   BM_CoreStepFreshTiltSine    sin(tilt) computed again at every step

#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Stands in for the four edit fields: a field is rewritten only when its text changes.
struct Fields {
    std::string day, month, year, hour;
    long writes = 0;

    void set(std::string& field, const std::string& text) {
        if (field != text) {
            field = text;
            ++writes;
        }
    }
    void setDate(const DateTexts& date) {
        set(day, date.day);
        set(month, date.month);
        set(year, date.year);
    }
};

// The state of a run, as the window holds it.
struct RunState {
    OrbitState pre{};
    OrbitState post{};
    Extended simTime = 0.0L;
    Extended timeStep = 0.0L;
    std::int32_t tilt = FaceOnTilt;
};

// Both orbits stepped and projected without the run's kept values where told so; the same bits.
StepMarkers stepWithout(bool keptOrbitTrig, bool keptTiltSine, RunState& run,
                        OrbitPairStepper& stepper) {
    if (keptOrbitTrig && keptTiltSine)
        return stepper.step(run.pre, run.post, run.timeStep, run.tilt, true);
    const Extended tiltFactor = tiltFactorOf(run.tilt);
    StepMarkers markers{};
    for (auto [orbit, marker] :
         {std::pair{&run.pre, &markers.pre}, std::pair{&run.post, &markers.post}}) {
        StepOrbit(*orbit, run.timeStep);
        *marker =
            keptOrbitTrig
                ? projectOrbit(*orbit, tiltFactor)
                : pixelOf(projectUnrounded(orbit->r, sinCos(orbit->phi), tiltFactor, MarkerScale));
    }
    return markers;
}

void coreStep(benchmark::State& state, bool readoutClock, bool keptOrbitTrig, bool keptTiltSine) {
    RunState run;
    SetUpOrbits(run.pre, run.post, run.simTime);
    run.timeStep = timeStepAt(25); // the speed bar's start position
    Fields shown;
    ReadoutClock readouts;
    OrbitPairStepper stepper;
    for (auto _ : state) {
        if (readoutClock) {
            const ReadoutTurn turn = readouts.moveTo(run.simTime);
            if (turn.date)
                shown.setDate(readouts.date());
            if (turn.hour)
                shown.set(shown.hour, readouts.hour());
        } else {
            shown.setDate(dateTextsOf(mjdAt(run.simTime)));
            shown.set(shown.hour, hourText(run.simTime));
        }
        benchmark::DoNotOptimize(stepWithout(keptOrbitTrig, keptTiltSine, run, stepper));
        run.simTime += run.timeStep;
    }
    state.counters["simulated_days"] = static_cast<double>(run.simTime / 86400.0L);
    state.counters["field_writes"] = static_cast<double>(shown.writes);
}

void BM_CoreStep(benchmark::State& state) {
    coreStep(state, true, true, true);
}
BENCHMARK(BM_CoreStep);

void BM_CoreStepFreshReadouts(benchmark::State& state) {
    coreStep(state, false, true, true);
}
BENCHMARK(BM_CoreStepFreshReadouts);

void BM_CoreStepFreshOrbitTrig(benchmark::State& state) {
    coreStep(state, true, false, true);
}
BENCHMARK(BM_CoreStepFreshOrbitTrig);

void BM_CoreStepFreshTiltSine(benchmark::State& state) {
    coreStep(state, true, true, false);
}
BENCHMARK(BM_CoreStepFreshTiltSine);

// The parts on their own, to see where a step's time goes.
void BM_StepAndProjectOneOrbit(benchmark::State& state) {
    RunState run;
    SetUpOrbits(run.pre, run.post, run.simTime);
    for (auto _ : state) {
        StepOrbit(run.post, 0.1L);
        benchmark::DoNotOptimize(ProjectToScreen(run.post.r, run.post.phi, run.tilt));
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
