// The beeper's square wave, made on the sound thread: its frequency is the program's, its
// loudness the user's volume setting.
#pragma once

#include <cstdint>

namespace host {

// The wave's peak for a volume of 0 to 100: quadratic, so that equal steps sound about
// equally far apart; 50 (the default) is a moderate square wave.
int amplitude_for_volume(int volume);

class SquareWave {
public:
    explicit SquareWave(int rate) : rate_(rate) {}
    // Writes n samples of a square wave at hz (silence for hz <= 0), going on from the
    // phase where the last call stopped so that the tone has no clicks between buffers.
    void fill(std::int16_t* out, int n, int hz, int amplitude);

private:
    int rate_;
    double phase_ = 0.0;   // 0 <= phase < 1, in periods
};

} // namespace host
