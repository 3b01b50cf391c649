// Prints what a run shows, so that two builds (x86-64 and arm64) can be compared line by line:
//   velkara_run_digest <steps> <speed 1..100> <tilted 0|1>
// The steps are those of the window's run loop (RunStep.h) with both markers and the orbit curves
// on: the readouts at the start of each step, both orbits stepped and projected, a composition
// every StepsPerFrame (500) steps. Output, all lossless for the comparison:
//   "R <step> <day>.<month>.<year><hour text>"  at the first step and whenever a readout turns
//   "F <step> <fnv-1a 64 of the frame's pixels> <pre x,y> <post x,y>"  at every composition
//   "S <SimTime> <phi1> <phi2>"  at the end, to 25 digits

#include "Backgrounds.h"
#include "Frame.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <steps> <speed 1..100> <tilted 0|1>\n", argv[0]);
        return 2;
    }
    const std::int64_t steps = std::strtoll(argv[1], nullptr, 10);
    const int speed = std::atoi(argv[2]);
    const bool tilted = std::atoi(argv[3]) != 0;

    const BackgroundChoice choice = chooseBackground(true, tilted);
    const RgbImage background = makeBackground(choice.picture);
    createFrame(SceneSize, SceneSize, background);
    // The run's state, as the window holds it.
    OrbitState preOrbit{};
    OrbitState postOrbit{};
    Extended simTime = 0.0L;
    SetUpOrbits(preOrbit, postOrbit, simTime);
    const std::int32_t tilt = choice.tilt;
    const Extended timeStep = timeStepAt(speed);

    ReadoutClock readouts;
    OrbitPairStepper orbits;
    for (std::int64_t step = 1; step <= steps; ++step) {
        if (readouts.moveTo(simTime).any()) {
            const DateTexts& date = readouts.date();
            std::printf("R %" PRId64 " %s.%s.%s%s\n", step, date.day.c_str(), date.month.c_str(),
                        date.year.c_str(), readouts.hour().c_str());
        }
        const StepMarkers markers =
            orbits.step(preOrbit, postOrbit, timeStep, tilt, step % StepsPerFrame == 0);
        if (step % StepsPerFrame == 0) {
            composeFrame(true, markers.pre, true, markers.post);
            std::printf("F %" PRId64 " %016" PRIx64 " %d,%d %d,%d\n", step, pixelDigest(Frame),
                        markers.pre.x, markers.pre.y, markers.post.x, markers.post.y);
        }
        simTime += timeStep;
    }
    // 25 significant digits tell any two 64-bit values apart, and equal values print alike.
    std::printf("S %.25Lg %.25Lg %.25Lg\n", static_cast<long double>(simTime),
                static_cast<long double>(preOrbit.phi), static_cast<long double>(postOrbit.phi));
    return 0;
}
