// The wait of the window and the page: the next input event, and meanwhile the blink
// phase of the picture. Nothing spins: with no event queued the host sleeps in its own
// wait until the next event, the next blink phase (only while a blinking cell is on
// screen), a wake-up of its own, or the caller's time limit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "machine/host.h"

namespace host {

// Blinking cells are lit for one phase and dark for the next, on the host's clock.
class BlinkClock {
public:
    static constexpr int kPhaseMs = 500;

    // The lit phase, in which blinking cells show.
    bool lit() const { return lit_; }

    // Follows the clock while `blinking` (a blinking cell is on screen), and goes back to
    // the lit phase when the last one went in a dark phase. True when the phase changed,
    // so the picture must be shown again.
    bool step(bool blinking, std::int64_t now_ms) {
        const bool lit = !blinking || (now_ms / kPhaseMs) % 2 == 0;
        if (lit == lit_) return false;
        lit_ = lit;
        return true;
    }

    // Milliseconds to the next phase; -1 when nothing blinks.
    static int until_next(bool blinking, std::int64_t now_ms) {
        return blinking ? static_cast<int>(kPhaseMs - now_ms % kPhaseMs) : -1;
    }

private:
    bool lit_ = true;
};

// The earlier of two waits in milliseconds, -1 standing for none.
inline int earlier_wait(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// Host::wait_event for a real host. The host provides, all called directly:
//   bool next_event(machine::HostEvent&)  takes what arrived and hands out one queued event
//   bool blinking()                       a blinking cell is on screen
//   void show_blink()                     shows the picture of blink().lit()
//   BlinkClock& blink()
//   int own_wake()                        ms to a wake-up of the host's own, -1 for none
//   void sleep(int ms)                    sleeps until an event arrives or `ms` pass (-1:
//                                         no limit); what arrives is queued
//   std::int64_t now_ms()
template <class RealHost>
bool pump_events(RealHost& h, machine::HostEvent& ev, int timeout_ms) {
    const std::int64_t start = h.now_ms();
    for (;;) {
        if (h.next_event(ev)) return true;
        const bool blinking = h.blinking();
        const std::int64_t now = h.now_ms();
        if (h.blink().step(blinking, now)) h.show_blink();
        int wait = earlier_wait(BlinkClock::until_next(blinking, now), h.own_wake());
        if (timeout_ms >= 0) {
            const std::int64_t elapsed = h.now_ms() - start;
            if (elapsed >= timeout_ms) return false;
            wait = earlier_wait(wait, static_cast<int>(timeout_ms - elapsed));
        }
        h.sleep(wait);
    }
}

} // namespace host
