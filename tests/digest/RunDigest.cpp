// Prints what a run shows, so that two builds (x86-64, arm64, the browser's WebAssembly) can be
// compared line by line:
//   velkara_run_digest <steps> <speed 1..100> <tilted 0|1>   a straight run
//   velkara_run_digest --scenario <name>                     a scripted run (Scenario.h)
//   velkara_run_digest --random <seed> <commands>            a random run's record (RandomRuns.h)
//   velkara_run_digest --random-digests <first seed> <seeds> <commands>
//                                                  "<seed> <fnv-1a 64 of its record>" for each
// A straight run is the window's run (Run.h) started with both markers and the orbit curves on, at
// one speed, for `steps` steps: the readouts at the start of each step, both orbits stepped, a
// composition every StepsPerFrame (500) steps. Output, all lossless for the comparison:
//   "R <step> <day>.<month>.<year><hour text>"  at the first step and whenever a readout turns
//   "F <step> <fnv-1a 64 of the frame's pixels> <pre x,y> <post x,y>"  at every composition
//   "S <SimTime> <phi1> <phi2>"  at the end, to 25 digits
// A scripted run records instead each command given ("C") and what the window of plain controls
// shows after it ("W") and after each composition ("F"), and the view's description ("D"); see
// Scenario.h.

#include "PlainWindow.h"
#include "RandomRuns.h"
#include "Run.h"
#include "Scenario.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s <steps> <speed 1..100> <tilted 0|1>\n"
                 "       %s --scenario <name>\n"
                 "       %s --random <seed> <commands>\n"
                 "       %s --random-digests <first seed> <seeds> <commands>\n",
                 program, program, program, program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--scenario") {
        const Scenario* scenario = findScenario(argv[2]);
        if (scenario == nullptr)
            return usage(argv[0]);
        std::fputs(replayScenario(*scenario).c_str(), stdout);
        return 0;
    }
    if (argc == 4 && std::string_view(argv[1]) == "--random") {
        const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
        std::fputs(replayCommands(randomCommands(seed, std::atoi(argv[3]))).c_str(), stdout);
        return 0;
    }
    if (argc == 5 && std::string_view(argv[1]) == "--random-digests") {
        const std::uint64_t first = std::strtoull(argv[2], nullptr, 10);
        const std::uint64_t seeds = std::strtoull(argv[3], nullptr, 10);
        for (std::uint64_t seed = first; seed < first + seeds; ++seed)
            std::printf(
                "%" PRIu64 " %s\n", seed,
                digestText(textDigest(replayCommands(randomCommands(seed, std::atoi(argv[4])))))
                    .c_str());
        return 0;
    }
    if (argc != 4)
        return usage(argv[0]);
    const std::int64_t steps = std::strtoll(argv[1], nullptr, 10);
    const int speed = std::atoi(argv[2]);
    const bool tilted = std::atoi(argv[3]) != 0;

    PlainProgram program;
    PlainWindow& window = program.window;
    RunState& run = program.state;
    window.setOption(&ViewOptions::tilted, tilted, run);
    window.setSpeed(speed);
    startRun(run, window);

    std::string record;
    window.setTrace(&record);
    while (run.stepCount < steps) {
        window.run(run, program.pass,
                   static_cast<int>(std::min<std::int64_t>(steps - run.stepCount, INT_MAX)));
        std::fputs(record.c_str(), stdout);
        record.clear();
    }
    std::fputs(stateLine(run).c_str(), stdout);
    return 0;
}
