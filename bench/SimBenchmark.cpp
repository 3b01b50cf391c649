// One whole core step as the run loop takes it: the readouts moved to the time at the start of the
// step and those that turned written, both orbits stepped, both projected on every 500th step,
// the simulated time advanced. And the pair step alone (BM_PairStep); targets: at most 60 ns in
// the x87 build, 250 ns in the soft one (preset soft with -DVELKARA_BUILD_BENCHMARKS=ON).
//
// Each piece of work the run keeps or leaves out for speed must earn its place, so the same step is
// also measured without each of them, in the same run:
//   BM_CoreStep                            the run's step (ReadoutClock, OrbitPairStepper)
//   BM_CoreStepFreshReadouts               the four texts formed at every step and compared
//   BM_PairStep                            the pair step of the run (OrbitPairStepper)
//   BM_PairStepVariant/run                 the same, spelled out as the variants below are
//   BM_PairStepVariant/noCircleShortcut    the circle through the ellipse's rule, with its cosine
//   BM_PairStepVariant/noKeptFactors       the step factors formed at every step (StepOrbit)
//   BM_PairStepVariant/noCosineAlone       sinCos(phi).cos where the step needs only the cosine
//   BM_PostImpactStepAlone, BM_CosOfChain  the floor: one orbit's chain, the cosine's latency
// Gone, as they no longer paid once the projection came down to the composing steps (AMD EPYC,
// 10 repetitions each, fastest CPU time, x87 / soft build): the projection's sine and cosine kept
// for the next step's cosine, 62.8 / 155 ns, and the tilt's sine kept from one composition to the
// next, 62.6 / 153 ns, against 63.1 / 151 ns without either.

#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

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
    std::int64_t stepCount = 0;
};

// A run just started: both orbits set up at the impact, at the speed bar's start position.
RunState startedRun() {
    RunState run;
    SetUpOrbits(run.pre, run.post, run.simTime);
    run.timeStep = timeStepAt(25);
    return run;
}

void coreStep(benchmark::State& state, bool readoutClock) {
    RunState run = startedRun();
    Fields shown;
    ReadoutClock readouts;
    OrbitPairStepper stepper;
    for (auto _ : state) {
        ++run.stepCount;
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
        benchmark::DoNotOptimize(stepper.step(run.pre, run.post, run.timeStep, run.tilt,
                                              run.stepCount % StepsPerFrame == 0));
        run.simTime += run.timeStep;
    }
    state.counters["simulated_days"] = static_cast<double>(run.simTime / 86400.0L);
    state.counters["field_writes"] = static_cast<double>(shown.writes);
}

void BM_CoreStep(benchmark::State& state) {
    coreStep(state, true);
}
BENCHMARK(BM_CoreStep);

void BM_CoreStepFreshReadouts(benchmark::State& state) {
    coreStep(state, false);
}
BENCHMARK(BM_CoreStepFreshReadouts);

// The pair step as the run takes it: both orbits stepped at the speed bar's start position, both
// projected on every StepsPerFrame-th step. 4 * 10^6 steps (about 4.6 simulated days); the markers
// of the composing steps summed into a checksum, which any variant of the step must reproduce.
constexpr std::int64_t PairSteps = 4'000'000;

void BM_PairStep(benchmark::State& state) {
    RunState run = startedRun();
    OrbitPairStepper stepper;
    std::int64_t checksum = 0;
    for (auto _ : state) {
        ++run.stepCount;
        const StepMarkers markers = stepper.step(run.pre, run.post, run.timeStep, run.tilt,
                                                 run.stepCount % StepsPerFrame == 0);
        checksum += markers.pre.x + 3 * markers.pre.y + 5 * markers.post.x + 7 * markers.post.y;
    }
    state.counters["checksum"] = static_cast<double>(checksum);
}
BENCHMARK(BM_PairStep)->Iterations(PairSteps);

// Each piece of work the step does or leaves out for speed must earn its place, so the same step is
// also measured with each of them taken out or put back, in the same run. The variants spell out
// stepOrbitWith (OrbitModel.cpp) with the piece switched; the checksum shows the same markers.
struct Mechanisms {
    bool keptFactors;    // the step factors kept from step to step, not formed at every step
    bool circleShortcut; // on the circle r = a and phi += rate, without cosine or division
    bool cosineAlone;    // cosOf where only the cosine is needed, not sinCos(phi).cos
};
constexpr Mechanisms RunMechanisms{true, true, true};

template <Mechanisms M> void stepVariant(OrbitState& orbit, const StepFactors& factors) {
    if (M.circleShortcut && orbit.e == 0.0L) {
        orbit.r = factors.radiusFactor;
        orbit.phi += factors.circleRate;
        return;
    }
    const Extended cosPhi = M.cosineAlone ? cosOf(orbit.phi) : sinCos(orbit.phi).cos;
    const Extended q = cosPhi * orbit.e + 1.0L;
    orbit.r = factors.radiusFactor / q;
    orbit.phi += q * q * factors.advance / factors.divisor;
}

template <Mechanisms M> void BM_PairStepVariant(benchmark::State& state) {
    RunState run = startedRun();
    std::int64_t checksum = 0;
    // The run's elements and time step stay: kept factors are formed once.
    const StepFactors preFactors = stepFactorsOf(run.pre, run.timeStep);
    const StepFactors postFactors = stepFactorsOf(run.post, run.timeStep);
    for (auto _ : state) {
        ++run.stepCount;
        stepVariant<M>(run.pre, M.keptFactors ? preFactors : stepFactorsOf(run.pre, run.timeStep));
        stepVariant<M>(run.post,
                       M.keptFactors ? postFactors : stepFactorsOf(run.post, run.timeStep));
        if (run.stepCount % StepsPerFrame == 0) {
            const Extended tiltFactor = tiltFactorOf(run.tilt);
            const ScreenPoint pre = projectOrbit(run.pre, tiltFactor);
            const ScreenPoint post = projectOrbit(run.post, tiltFactor);
            checksum += pre.x + 3 * pre.y + 5 * post.x + 7 * post.y;
        }
    }
    state.counters["checksum"] = static_cast<double>(checksum);
}
BENCHMARK(BM_PairStepVariant<RunMechanisms>)->Name("BM_PairStepVariant/run")->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{false, true, true}>)
    ->Name("BM_PairStepVariant/noKeptFactors")
    ->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{true, false, true}>)
    ->Name("BM_PairStepVariant/noCircleShortcut")
    ->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{true, true, false}>)
    ->Name("BM_PairStepVariant/noCosineAlone")
    ->Iterations(PairSteps);
// The floor under the pair step: the post-impact orbit's step alone, the one of the two that takes
// a cosine, with its angle kept in memory from step to step as between two calls of the pair step.
// Each step's angle depends on the last one's, so this is the latency of one chain of cosine,
// products, quotient and sum; the pre-impact circle's step runs beside it.
void BM_PostImpactStepAlone(benchmark::State& state) {
    RunState run = startedRun();
    const StepFactors factors = stepFactorsOf(run.post, run.timeStep);
    for (auto _ : state) {
        stepOrbitWith(run.post, factors);
        benchmark::DoNotOptimize(run.post);
    }
}
BENCHMARK(BM_PostImpactStepAlone)->Iterations(PairSteps);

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

// Sine and cosine on an argument that moves on: the model's pair and its cosine alone, and the
// build's (the x87's fsincos, or the model).
template <class T, auto Function> void BM_Trigonometry(benchmark::State& state) {
    T x = 1.5L;
    const T step = 0.000123L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Function(x));
        x += step;
    }
}
BENCHMARK(BM_Trigonometry<SoftExtended, softSinCos>)->Name("BM_SoftSinCos");
BENCHMARK(BM_Trigonometry<SoftExtended, softCos>)->Name("BM_SoftCos");
BENCHMARK(BM_Trigonometry<Extended, sinCos>)->Name("BM_SinCos");
BENCHMARK(BM_Trigonometry<Extended, cosOf>)->Name("BM_CosOf");

// The cosine on a chain: each argument depends on the last result, as the angle of a step depends
// on the cosine of the step before. Its latency, where BM_CosOf measures how many can overlap.
void BM_CosOfChain(benchmark::State& state) {
    Extended x = 1.5L;
    for (auto _ : state) {
        x = x + cosOf(x) * 0.000123L;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CosOfChain);

} // namespace
