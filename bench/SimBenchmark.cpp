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
//   BM_PairStepVariant/noCosineAlone       sinCos(phi).cos where the step needs only the cosine

#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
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
    std::int64_t stepCount = 0;
};

void coreStep(benchmark::State& state, bool readoutClock) {
    RunState run;
    SetUpOrbits(run.pre, run.post, run.simTime);
    run.timeStep = timeStepAt(25); // the speed bar's start position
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
// projected on every StepsPerFrame-th step. 2 * 10^7 steps (about 23 simulated days); the markers
// of the composing steps summed into a checksum, which any variant of the step must reproduce.
constexpr std::int64_t PairSteps = 20'000'000;

void BM_PairStep(benchmark::State& state) {
    RunState run;
    SetUpOrbits(run.pre, run.post, run.simTime);
    run.timeStep = timeStepAt(25);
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
    bool keptTrig;       // MEASURE: the projection's cosine kept for the next step
    bool keptTilt;       // MEASURE: sin(tilt) kept from one composition to the next
};
constexpr Mechanisms RunMechanisms{true, true, true, false, false};

struct Kept {
    Extended angle = std::numeric_limits<double>::quiet_NaN();
    Extended cos = 0.0L;
};

template <Mechanisms M>
void stepVariant(OrbitState& orbit, const StepFactors& factors, const Kept& kept) {
    if (M.circleShortcut && orbit.e == 0.0L) {
        orbit.r = factors.radiusFactor;
        orbit.phi += factors.circleRate;
        return;
    }
    const Extended cosPhi = M.keptTrig && kept.angle == orbit.phi ? kept.cos
                            : M.cosineAlone                       ? cosOf(orbit.phi)
                                                                  : sinCos(orbit.phi).cos;
    const Extended q = cosPhi * orbit.e + 1.0L;
    orbit.r = factors.radiusFactor / q;
    orbit.phi += q * q * factors.advance / factors.divisor;
}

template <Mechanisms M> void BM_PairStepVariant(benchmark::State& state) {
    RunState run;
    SetUpOrbits(run.pre, run.post, run.simTime);
    run.timeStep = timeStepAt(25);
    std::int64_t checksum = 0;
    Kept keptPre;
    Kept keptPost;
    std::int32_t keptTilt = 0;
    Extended keptTiltFactor = tiltFactorOf(0);
    // The run's elements and time step stay: kept factors are formed once.
    const StepFactors preFactors = stepFactorsOf(run.pre, run.timeStep);
    const StepFactors postFactors = stepFactorsOf(run.post, run.timeStep);
    for (auto _ : state) {
        ++run.stepCount;
        stepVariant<M>(run.pre, M.keptFactors ? preFactors : stepFactorsOf(run.pre, run.timeStep),
                       keptPre);
        stepVariant<M>(run.post,
                       M.keptFactors ? postFactors : stepFactorsOf(run.post, run.timeStep),
                       keptPost);
        if (run.stepCount % StepsPerFrame == 0) {
            if (M.keptTilt && keptTilt != run.tilt) {
                keptTilt = run.tilt;
                keptTiltFactor = tiltFactorOf(run.tilt);
            }
            const Extended tiltFactor = M.keptTilt ? keptTiltFactor : tiltFactorOf(run.tilt);
            ScreenPoint points[2];
            int i = 0;
            for (auto [orbit, kept] :
                 {std::pair{&run.pre, &keptPre}, std::pair{&run.post, &keptPost}}) {
                const SinCos trig = sinCos(orbit->phi);
                if (M.keptTrig)
                    *kept = {orbit->phi, trig.cos};
                points[i++] = pixelOf(projectUnrounded(orbit->r, trig, tiltFactor, MarkerScale));
            }
            checksum += points[0].x + 3 * points[0].y + 5 * points[1].x + 7 * points[1].y;
        }
    }
    state.counters["checksum"] = static_cast<double>(checksum);
}
BENCHMARK(BM_PairStepVariant<RunMechanisms>)->Name("BM_PairStepVariant/run")->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{false, true, true, false, false}>)
    ->Name("BM_PairStepVariant/noKeptFactors")
    ->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{true, false, true, false, false}>)
    ->Name("BM_PairStepVariant/noCircleShortcut")
    ->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{true, true, false, false, false}>)
    ->Name("BM_PairStepVariant/noCosineAlone")
    ->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{true, true, true, true, false}>)
    ->Name("BM_PairStepVariant/withKeptTrig")
    ->Iterations(PairSteps);
BENCHMARK(BM_PairStepVariant<Mechanisms{true, true, true, false, true}>)
    ->Name("BM_PairStepVariant/withKeptTilt")
    ->Iterations(PairSteps);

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

void BM_SoftSinCos(benchmark::State& state) {
    SoftExtended x = 1.5L;
    const SoftExtended step = 0.000123L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(softSinCos(x));
        x += step;
    }
}
BENCHMARK(BM_SoftSinCos);

void BM_SoftCos(benchmark::State& state) {
    SoftExtended x = 1.5L;
    const SoftExtended step = 0.000123L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(softCos(x));
        x += step;
    }
}
BENCHMARK(BM_SoftCos);

// The build's sine and cosine pair and its cosine alone (the x87's fsincos and fcos, or the model).
void BM_SinCos(benchmark::State& state) {
    Extended x = 1.5L;
    const Extended step = 0.000123L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sinCos(x));
        x += step;
    }
}
BENCHMARK(BM_SinCos);

void BM_CosOf(benchmark::State& state) {
    Extended x = 1.5L;
    const Extended step = 0.000123L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cosOf(x));
        x += step;
    }
}
BENCHMARK(BM_CosOf);

} // namespace
