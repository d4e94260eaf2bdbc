// The host: what the emulated PC-98 needs from the desktop it runs on.
//
// The machine (machine.h) owns every piece of PC-98 state; a host only shows finished
// frames, turns desktop input into PC-98 input events, plays the beeper's tone and tells
// the time. Three hosts exist: the SDL2 window (src/host/sdl), the web page
// (src/host/web) and the headless, scripted host the tests use (src/host/headless).
// Nothing above src/machine includes a host.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

class Machine;

// One input event, already in PC-98 terms.
struct HostEvent {
    enum class Kind {
        none,
        key,          // a key press: `keyword` = key code << 8 | character code
        mouse_move,   // relative motion in mouse units: `dx`, `dy`
        mouse_button, // `button` 1 or 2, `down`
        text,         // typed text for the console line editor, Shift-JIS bytes in `text`
        quit,         // the window or the page's tab was closed, or another tab took the
                      // records over: stop the program at its next input request
    };
    Kind kind = Kind::none;
    std::uint16_t keyword = 0;
    int dx = 0, dy = 0;
    int button = 0;
    bool down = false;
    std::string text;
};

class Host {
public:
    virtual ~Host() = default;

    // Called by the machine whenever it is attached; the host keeps the pointer to compose
    // frames (Machine::compose) whenever it needs to, e.g. for a blink phase or a resize.
    virtual void attach(Machine& m) { machine_ = &m; }

    // The picture changed; show it. The host calls Machine::compose itself.
    virtual void present() = 0;

    // Wait for the next input event, at most `timeout_ms` milliseconds (negative: no limit).
    // Returns false when the time ran out with no event. Never spins: a window host sleeps
    // in its event wait; the headless host goes on through its script.
    virtual bool wait_event(HostEvent& ev, int timeout_ms) = 0;

    // The beeper: a square tone at `hz`, or silence.
    virtual void tone_on(int hz) = 0;
    virtual void tone_off() = 0;
    // The console bell (BEL written to the console).
    virtual void bell() = 0;

    // Milliseconds of the host's clock; `delay` waits on it (the headless host's clock is
    // virtual and a delay only advances it).
    virtual std::int64_t now_ms() = 0;
    virtual void delay(int ms) = 0;

    // Seconds since the Unix epoch, for the program's `time`.
    virtual std::int64_t unix_seconds() = 0;

protected:
    Machine* machine_ = nullptr;
};

} // namespace machine
