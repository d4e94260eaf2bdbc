/*
 * Turns a volume into a peak level and fills sample buffers with a square wave whose phase carries
 * over between calls.
 */
#include "host/common/beeper_wave.h"

#include <algorithm>
#include <cmath>

namespace host {

int amplitude_for_volume(int volume) {
    constexpr int kFull = 12000;   // of 32767: loud enough, far from clipping
    const int v = std::clamp(volume, 0, 100);
    // Volume 50 gives 3000, a quarter of the full 12000.
    return kFull * v * v / 10000;
}

void SquareWave::fill(std::int16_t* out, int n, int hz, int amplitude) {
    if (hz <= 0 || rate_ <= 0) {
        std::fill_n(out, n, std::int16_t{0});
        // After silence the next tone starts at the beginning of its high half.
        phase_ = 0.0;
        return;
    }
    const double step = static_cast<double>(hz) / rate_;
    const auto hi = static_cast<std::int16_t>(amplitude), lo = static_cast<std::int16_t>(-amplitude);
    for (int i = 0; i < n; ++i) {
        out[i] = phase_ < 0.5 ? hi : lo;
        phase_ += step;
        // Keeps only the fraction, even when a step exceeds one period.
        phase_ -= std::floor(phase_);
    }
}

} // namespace host
