#include <benchmark/benchmark.h>

#include "machine/fonts.h"

namespace {

// Parsing both font files from scratch (what the first machine of a process pays).
void BM_LoadFonts(benchmark::State& state) {
    for (auto _ : state) {
        machine::BitmapFont bitmap;
        machine::StrokeFont script;
        if (!bitmap.load(KTD_DEFAULT_UNIFONT) || !script.load(KTD_DEFAULT_SCRIPT_FONT)) {
            state.SkipWithError("font files missing");
            break;
        }
        benchmark::DoNotOptimize(&bitmap);
    }
}
BENCHMARK(BM_LoadFonts)->Unit(benchmark::kMillisecond);

} // namespace
