#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/glyph_file.h"
#include "machine/fonts.h"
#include "text/cp932.h"

namespace {

namespace glyph_file = formats::glyph_file;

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

// Loading the page's glyphs, written from the default glyph file: argument 0 in the cells
// form the page carries, 1 in the compact form by character.
void BM_LoadPageGlyphs(benchmark::State& state) {
    machine::BitmapFont source;
    if (!source.load(KTD_DEFAULT_UNIFONT)) {
        state.SkipWithError("glyph file missing");
        return;
    }
    std::string bytes;
    if (state.range(0) == 0) {
        bytes = glyph_file::by_cells(source.cells());
    } else {
        std::vector<bool> wanted(0x110000, false);   // as the glyph tool keeps them
        for (const std::uint16_t code : machine::BitmapFont::codes())
            if (const char32_t cp = cp932::to_unicode(code); cp != 0 && cp < wanted.size()) wanted[cp] = true;
        std::vector<glyph_file::Glyph> kept;
        glyph_file::read(KTD_DEFAULT_UNIFONT, wanted, [&](const glyph_file::Glyph& g) { kept.push_back(g); });
        bytes = glyph_file::compact(kept);
    }
    char dir[] = "/tmp/ktd_bench_glyphsXXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/glyphs.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    for (auto _ : state) {
        machine::BitmapFont font;
        if (!font.load(path)) {
            state.SkipWithError("not loaded");
            break;
        }
        benchmark::DoNotOptimize(&font);
    }
    std::remove(path.c_str());
    std::remove(dir);
}
BENCHMARK(BM_LoadPageGlyphs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
