// A scripted stand-in for the host: queued events, a virtual clock, recorded output.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/graphics.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace ktdtest {

class FakeHost : public machine::Host {
public:
    std::deque<machine::HostEvent> events;
    std::vector<std::string> log;          // "tone 2000", "off", "delay 10", "bell"
    int presents = 0;
    int waits = 0;
    // Moves only through delay() or when a test sets it, so timing does not depend on the real
    // clock.
    std::int64_t clock_ms = 0;
    std::int64_t epoch = 946684800;

    void present() override { ++presents; }
    // The time limit is ignored: an empty queue returns false at once, leaving ev and the clock
    // untouched. The call is counted in either case.
    bool wait_event(machine::HostEvent& ev, int) override {
        ++waits;
        if (events.empty()) return false;
        ev = events.front();
        events.pop_front();
        return true;
    }
    void tone_on(int hz) override { log.push_back("tone " + std::to_string(hz)); }
    void tone_off() override { log.push_back("off"); }
    void bell() override { log.push_back("bell"); }
    std::int64_t now_ms() override { return clock_ms; }
    void delay(int ms) override {
        log.push_back("delay " + std::to_string(ms));
        clock_ms += ms;
    }
    // Whole seconds only: at clock_ms 1999 this is epoch + 1.
    std::int64_t unix_seconds() override { return epoch + clock_ms / 1000; }

    // Events join the back of the queue, so key, text and quit arrive in the order the test called
    // them.
    void key(std::uint16_t word) {
        machine::HostEvent e;
        e.kind = machine::HostEvent::Kind::key;
        e.keyword = word;
        events.push_back(e);
    }
    void text(const std::string& s) {
        machine::HostEvent e;
        e.kind = machine::HostEvent::Kind::text;
        e.text = s;
        events.push_back(e);
    }
    void quit() {
        machine::HostEvent e;
        e.kind = machine::HostEvent::Kind::quit;
        events.push_back(e);
    }
};

// A machine made current for the test's lifetime.
struct MachineFixture {
    FakeHost host;
    // Declared after host because it is built on it; members are destroyed in reverse, so the host
    // outlives the machine.
    machine::Machine m{host};
    MachineFixture() { machine::set_current(&m); }
    // Runs before m is destroyed, so the current pointer is never left on a dead machine.
    ~MachineFixture() { machine::set_current(nullptr); }
};

// A machine with the graphics library initialised.
struct GraphicsFixture : MachineFixture {
    // The base constructor has already made the machine current, which initgraph relies on. A
    // failed expectation is recorded but does not stop the test.
    GraphicsFixture() {
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        EXPECT_EQ(graphresult(), grOk);
    }
};

} // namespace ktdtest
