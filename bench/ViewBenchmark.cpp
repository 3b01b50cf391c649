// The display layer's costs: one composition, as the run loop asks for one every 500 steps (the
// background put back under the last markers, two markers drawn), the full background copy that
// a change of view makes, and the generation of each background, which the window does once at
// start-up.

#include "Backgrounds.h"
#include "Frame.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ComposeFrame(benchmark::State& state) {
    const RgbImage background = makeBackground(BackgroundKind::CurvesTilted);
    createFrame(SceneSize, SceneSize, background);
    // Tilted view, the red moon partly behind the primary: both the drawn and the hidden branch.
    const ScreenPoint preImpact{365, 194};
    const ScreenPoint postImpact{272, 248};
    for (auto _ : state) {
        composeFrame(true, preImpact, true, postImpact);
        benchmark::DoNotOptimize(Frame.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

// A change of view copies the whole background, as the first composition after it would.
void BM_CopyBackgroundToFrame(benchmark::State& state) {
    const RgbImage background = makeBackground(BackgroundKind::CurvesTilted);
    createFrame(SceneSize, SceneSize, background);
    for (auto _ : state) {
        copyBackgroundToFrame();
        benchmark::DoNotOptimize(Frame.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBackgroundToFrame)->Unit(benchmark::kMicrosecond);

void BM_MakeBackground(benchmark::State& state) {
    const BackgroundKind kind = BackgroundKinds[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(nameOf(kind));
    for (auto _ : state)
        benchmark::DoNotOptimize(makeBackground(kind));
}
BENCHMARK(BM_MakeBackground)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
