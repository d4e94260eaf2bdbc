// The picture's scale and place in the window, the first window's size, and the beeper's
// wave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/common/beeper_wave.h"
#include "host/common/layout.h"

namespace {

TEST(PictureFit, LargestWholeScaleCentredOnBlack) {
    struct Case {
        int w, h, scale, x, y;
    };
    const Case cases[] = {
        {640, 400, 1, 0, 0},
        {1280, 800, 2, 0, 0},
        {1279, 800, 1, 319, 200},     // one pixel short of 2x
        {1920, 1080, 2, 320, 140},    // full HD fullscreen: bars on all four sides
        {1366, 768, 1, 363, 184},
        {2560, 1600, 4, 0, 0},        // the same 16:10 shape: no borders
        {3840, 2160, 5, 320, 80},
        {1280, 2000, 2, 0, 600},      // a tall window: bars above and below
        {600, 380, 1, -20, -10},      // smaller than the picture: cropped, never shrunk
    };
    for (const Case& c : cases) {
        const host::PictureFit f = host::fit_picture(c.w, c.h);
        EXPECT_EQ(f.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(f.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(f.y, c.y) << c.w << "x" << c.h;
    }
}

TEST(FirstWindow, LargestScaleThatFitsTheDisplayWithItsFrame) {
    struct Case {
        int usable_w, usable_h;
        double ppp;
        int requested, scale, w, h;
    };
    const Case cases[] = {
        {1920, 1080, 1, 0, 2, 1280, 800},
        {1920, 1053, 1, 0, 2, 1280, 800},     // less a panel
        {1366, 740, 1, 0, 1, 640, 400},
        {1280, 800, 1, 0, 1, 640, 400},       // 2x would leave no room for the title bar
        {2560, 1400, 1, 0, 3, 1920, 1200},
        {3840, 2120, 1, 0, 5, 3200, 2000},
        {1920, 1080, 2, 0, 5, 1600, 1000},    // HiDPI: the scale counts pixels, the size points
        {1280, 770, 2, 0, 3, 960, 600},
        {1440, 870, 1.5, 0, 3, 1280, 800},
        {1920, 1080, 1, 1, 1, 640, 400},      // --scale asks for less
        {1920, 1080, 1, 3, 2, 1280, 800},     // --scale asks for more than fits
        {800, 560, 1, 0, 1, 640, 400},        // a small display still gets the picture
        {0, 0, 0, 0, 1, 640, 400},
    };
    for (const Case& c : cases) {
        const host::WindowSize s = host::first_window_size(c.usable_w, c.usable_h, c.ppp, c.requested);
        EXPECT_EQ(s.scale, c.scale) << c.usable_w << "x" << c.usable_h << " at " << c.ppp;
        EXPECT_EQ(s.width, c.w) << c.usable_w << "x" << c.usable_h << " at " << c.ppp;
        EXPECT_EQ(s.height, c.h) << c.usable_w << "x" << c.usable_h << " at " << c.ppp;
    }
}

TEST(BeeperWave, VolumeSetsTheLoudnessOnly) {
    EXPECT_EQ(host::amplitude_for_volume(0), 0);
    EXPECT_EQ(host::amplitude_for_volume(-5), 0);
    const int moderate = host::amplitude_for_volume(50);
    EXPECT_GE(moderate, 2000);
    EXPECT_LE(moderate, 4000);
    EXPECT_LT(host::amplitude_for_volume(100), 32767 / 2);
    EXPECT_EQ(host::amplitude_for_volume(200), host::amplitude_for_volume(100));
    for (int v = 1; v <= 100; ++v)
        EXPECT_GT(host::amplitude_for_volume(v), host::amplitude_for_volume(v - 1)) << v;
}

TEST(BeeperWave, SignalsKeepTheirFrequency) {
    // One second at each of the program's tones, made in the sound device's small buffers.
    for (int rate : {44100, 48000}) {
        for (int hz : {2000, 1200, 800, 600, 440, 100}) {
            host::SquareWave wave(rate);
            std::vector<std::int16_t> out(rate);
            for (int at = 0; at < rate; at += 256) wave.fill(&out[at], std::min(256, rate - at), hz, 3000);
            int rises = 0;
            for (std::size_t i = 1; i < out.size(); ++i) {
                ASSERT_EQ(std::abs(out[i]), 3000) << hz;
                rises += out[i - 1] < 0 && out[i] > 0;
            }
            EXPECT_NEAR(rises, hz, 1) << hz << " Hz at " << rate;
        }
    }
    host::SquareWave wave(48000);
    std::vector<std::int16_t> out(64, 7);
    wave.fill(out.data(), 64, 0, 3000);
    for (std::int16_t s : out) EXPECT_EQ(s, 0);
}

} // namespace
