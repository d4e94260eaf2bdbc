// The wait the window and the page share: it sleeps only as long as the next blink phase,
// its own wake-up or the caller's limit allow, and shows each phase once.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "host/common/event_pump.h"

namespace {

// A host whose sleeps advance its clock; an event arrives at a set time.
struct ClockHost {
    std::int64_t now = 0;
    std::int64_t event_at = -1;   // -1: none
    bool blinks = false;
    int wake = -1;
    host::BlinkClock clock;
    std::vector<int> sleeps;
    std::vector<bool> shown;      // the phase of each picture shown

    std::int64_t now_ms() const { return now; }
    bool next_event(machine::HostEvent& ev) {
        if (event_at < 0 || now < event_at) return false;
        ev.kind = machine::HostEvent::Kind::key;
        event_at = -1;
        return true;
    }
    bool blinking() const { return blinks; }
    void show_blink() { shown.push_back(clock.lit()); }
    host::BlinkClock& blink() { return clock; }
    int own_wake() const { return wake; }
    void sleep(int ms) {
        sleeps.push_back(ms);
        ASSERT_GE(ms, 0) << "a sleep without end never returns here";
        now = event_at >= 0 && event_at < now + ms ? event_at : now + ms;
    }
};

TEST(EventPump, SleepsToTheNextBlinkPhaseOrTheLimitAndShowsEachPhaseOnce) {
    machine::HostEvent ev;
    ClockHost h;
    h.now = 200;
    h.blinks = true;
    h.event_at = 1300;
    EXPECT_TRUE(host::pump_events(h, ev, -1));
    EXPECT_EQ(h.now, 1300);
    EXPECT_EQ(h.sleeps, (std::vector<int>{300, 500, 500}));   // the event ends the last
    EXPECT_EQ(h.shown, (std::vector<bool>{false, true}));   // dark at 500, lit at 1000

    // The last blinking cell went in the dark phase: lit again, then no wake-up of its own.
    ClockHost d;
    d.blinks = true;
    d.now = 600;
    d.event_at = 600;
    EXPECT_TRUE(host::pump_events(d, ev, -1));   // an event at once: no wait, no phase
    EXPECT_TRUE(d.sleeps.empty());
    d.now = 700;
    EXPECT_FALSE(host::pump_events(d, ev, 50));
    EXPECT_EQ(d.shown, (std::vector<bool>{false}));
    d.blinks = false;
    EXPECT_FALSE(host::pump_events(d, ev, 120));
    EXPECT_EQ(d.shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(d.sleeps.back(), 120);

    // The host's own wake-up and the caller's limit cut the sleep short.
    ClockHost w;
    w.wake = 40;
    EXPECT_FALSE(host::pump_events(w, ev, 100));
    EXPECT_EQ(w.sleeps, (std::vector<int>{40, 40, 20}));
    EXPECT_EQ(w.now, 100);
}

} // namespace
