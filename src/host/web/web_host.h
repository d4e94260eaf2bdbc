// The web host: the program in a browser tab, compiled to WebAssembly. The picture goes
// to the page's 640 x 400 canvas, only when it changed; input comes from the page's own
// script (page.js), which calls the exported ktd_web_* functions from its event handlers;
// the beeper is a Web Audio square wave; the program's waits suspend through Asyncify
// until the next event or timer, so a tab at a menu costs nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/common/event_pump.h"
#include "host/common/places.h"
#include "machine/host.h"

namespace host {

class WebHost final : public machine::Host {
public:
    WebHost();

    void present() override;
    bool wait_event(machine::HostEvent& ev, int timeout_ms) override;
    void tone_on(int hz) override;
    void tone_off() override;
    void bell() override;
    std::int64_t now_ms() override;
    void delay(int ms) override;
    std::int64_t unix_seconds() override;

    // From the page's event handlers (the program is suspended then).
    bool key(std::string_view code, bool shift, bool caps, bool ctrl, bool alt, bool meta);
    void text(std::string_view utf8);
    void mouse_move(int dx, int dy);
    void mouse_button(int button, bool down);
    void quit();
    void set_digits_as_keypad(bool on) { digits_as_keypad_ = on; }
    // Work of the page that may wait (saving): done in the program's next wait for input.
    void post(std::function<void()> job);
    // The page says that the program could not start, and why.
    static void start_failed(const std::string& why);
    // Copies the bundled question data of `places` into its folder once the first frame
    // is painted (the first screen does not read it); copy_bundled_now does it at once
    // if it is still due, for whatever reads the folder earlier. Its store is waited
    // for as every other store: the page's `ktd.flushed` waits for it to begin.
    void copy_bundled_later(const Places& places);
    void copy_bundled_now();

private:
    void push(machine::HostEvent ev);
    // The wait (host/common/event_pump.h).
    template <class RealHost>
    friend bool pump_events(RealHost& h, machine::HostEvent& ev, int timeout_ms);
    bool next_event(machine::HostEvent& ev);
    bool blinking() const;
    void show_blink() { present(); }
    BlinkClock& blink() { return blink_; }
    int own_wake() const { return -1; }
    void sleep(int ms);

    // Pictures in the canvas's byte order.
    std::unique_ptr<std::uint32_t[]> frame_;   // as composed last
    std::unique_ptr<std::uint32_t[]> shown_;   // as on the canvas
    bool drawn_ = false;
    BlinkClock blink_;
    bool digits_as_keypad_ = false;
    bool quit_ = false;
    std::deque<machine::HostEvent> pending_;
    std::deque<std::function<void()>> jobs_;
    std::optional<Places> bundled_;   // due to be copied
};

} // namespace host
