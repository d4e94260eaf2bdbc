// The window host: an SDL2 window drawn through its window surface (integer scaling,
// nearest neighbour, black borders), keys by scancode, the mouse by relative motion,
// the beeper as a square wave and typed text (IME included) for the line editor.
// The desktop pointer is hidden while it is over the focused window (the program shows
// no pointer of its own: its tag shows what the mouse selects) and never grabbed.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/common/beeper_wave.h"
#include "host/common/event_pump.h"
#include "formats/settings.h"
#include "host/sdl/window_host.h"
#include "machine/machine.h"

namespace host {

class SdlHost final : public WindowHost {
public:
    // Opens the window; throws std::runtime_error when SDL or the window cannot start.
    explicit SdlHost(const WindowOptions& opts);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void present() override;
    bool wait_event(machine::HostEvent& ev, int timeout_ms) override;
    void tone_on(int hz) override;
    void tone_off() override;
    void bell() override;
    std::int64_t now_ms() override;
    void delay(int ms) override;
    std::int64_t unix_seconds() override;
    HostSettings settings() const override;
    void notify(const std::string& text) override;
    void show_notices() override;

private:
    void open_window(const WindowOptions& opts);
    void handle(const SDL_Event& e);
    void on_window_changed();
    void push_key(const SDL_KeyboardEvent& e);
    void toggle_fullscreen();
    void toggle_mute();
    // Hides the desktop pointer while it is over the window and the window has the focus,
    // shows it otherwise.
    void update_pointer();
    void set_title();
    void blit(const SDL_Rect& part);   // a rectangle in picture pixels
    // The wait (host/common/event_pump.h).
    template <class RealHost>
    friend bool pump_events(RealHost& h, machine::HostEvent& ev, int timeout_ms);
    bool next_event(machine::HostEvent& ev);
    bool blinking() const { return machine_ && machine_->has_blink(); }
    void show_blink();
    BlinkClock& blink() { return blink_; }
    int own_wake();
    void sleep(int ms);
    void show_blink_phase();
    bool open_audio();
    void close_idle_audio();
    int audio_close_in() const;     // milliseconds until the idle device is closed (-1: none)
    static void audio_callback(void* self, Uint8* stream, int len);

    HostSettings settings_;
    SDL_Window* window_ = nullptr;
    // A picture at one byte a pixel, with the colours its indices stand for.
    struct Picture {
        std::vector<std::uint8_t> px;
        std::array<std::uint32_t, machine::Machine::kColours> colours{};
    };
    void compose(Picture& p);
    Picture shown_;                      // the picture on the window surface
    Picture other_phase_;                // the same picture in the other blink phase, or
                                         // the new picture while presenting
    bool other_phase_valid_ = false;
    SDL_Rect blink_part_{0, 0, 0, 0};    // where the two phases differ
    bool surface_stale_ = true;          // the surface was resized, exposed or never drawn
    BlinkClock blink_;
    int scale_ = 1;                      // window pixels per picture pixel, as drawn
    double pixels_per_point_ = 1.0;      // 2 on a HiDPI desktop
    double motion_rest_x_ = 0, motion_rest_y_ = 0;   // in window pixels
    bool pointer_inside_ = false;        // the desktop pointer is over the window
    bool focused_ = false;               // the window has the keyboard focus
    bool pointer_hidden_ = false;
    std::deque<machine::HostEvent> pending_;
    std::deque<std::string> notices_;    // messages for the user, shown at the next wait
    bool quit_ = false;

    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    int audio_rate_ = 0;
    std::atomic<int> tone_hz_{0};
    std::atomic<int> blip_samples_{0};
    std::atomic<int> amplitude_{0};
    SquareWave wave_{48000};             // audio thread only once the device runs
    std::uint64_t sound_idle_since_ = 0;
};

} // namespace host
