/*
 * Times the composing of one prepared screen on a machine whose host does nothing, so no real
 * output or waiting enters the figure. The machine is made current first, because the drawing and
 * text calls name no machine themselves. Both layers are filled once before the loop, and only the
 * compose call into a 640 by 400 buffer is repeated. The machine is withdrawn as the current one
 * before it goes out of scope.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gfx/graphics.h"
#include "input/pc98.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

class NullHost : public machine::Host {
public:
    void present() override {}
    bool wait_event(machine::HostEvent&, int) override { return false; }
    void tone_on(int) override {}
    void tone_off() override {}
    void bell() override {}
    std::int64_t now_ms() override { return 0; }
    void delay(int) override {}
    std::int64_t unix_seconds() override { return 0; }
};

// One frame with both layers busy: a patterned page and every text cell in use, a third
// of them reverse, half of them double-byte.
void BM_ComposeFrame(benchmark::State& state) {
    NullHost host;
    machine::Machine m(host);
    machine::set_current(&m);
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    for (int i = 0; i < 16; ++i) setrgbpalette(i, i, 15 - i, i / 2);
    for (int y = 0; y < 400; y += 10) {
        // Bands are 10 lines high, so y % 20 alternates them: y = 0 is solid, y = 10 interleaved.
        setfillstyle(y % 20 ? INTERLEAVE_FILL : SOLID_FILL, y / 10 % 16);
        bar(0, y, 639, y + 9);
    }
    textmode(1);
    for (int r = 1; r <= 20; ++r) {
        gotoxy(1, r);
        con_out() << (r % 3 == 0 ? "\x1b[44m" : "\x1b[33m");
        for (int c = 0; c < 20; ++c) con_out() << (r % 2 ? "年号AB"_sj : "ｱｲ並ぶ"_sj);
    }
    std::vector<std::uint32_t> frame(640 * 400);
    for (auto _ : state) {
        m.compose(frame.data(), true);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    machine::set_current(nullptr);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
