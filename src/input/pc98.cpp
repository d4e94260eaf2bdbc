/*
 * Calls are forwarded to the machine that is current at that moment, and no state is kept here:
 * cursor, key queue, mouse, break flag and random seed live in the machine or its services. Key
 * reads and the mouse's button read check for a quit first, so a loop built on them can end once
 * the window is closed.
 */
#include "input/pc98.h"

#include <algorithm>

#include "machine/machine.h"
#include "machine/services.h"

namespace {

machine::Machine& mach() { return machine::current(); }
machine::Console& con() { return mach().services().console; }

} // namespace

// ---- text screen --------------------------------------------------------------------

void textmode(int mode) { mach().set_text_rows(mode == 1 ? 20 : 25); }

void gotoxy(int x, int y) { con().gotoxy(x, y); }
// The console's cursor and window edges share one origin; the difference plus 1 is the 1-based
// cell, so a cursor on the left edge gives 1.
int wherex() { return con().cx - con().win_l + 1; }
int wherey() { return con().cy - con().win_t + 1; }
void clrscr() { con().clear_window(); }
void window(int left, int top, int right, int bottom) { con().set_window(left, top, right, bottom); }

void textcolor(int colour) {
    machine::TextAttr& a = con().conio_attr;
    a.colour = static_cast<std::uint8_t>(colour & 7);
    a.reverse = false;
    a.blink = false;
}

void cputs(const char* s) {
    if (s) con().cputs(s);
}

machine::ConsoleOut& con_out() { return mach().services().out; }
machine::ConsoleIn& con_in() { return mach().services().in; }

// ---- keyboard -----------------------------------------------------------------------

unsigned pc98key(int function) {
    machine::Machine& m = mach();
    m.check_quit();
    switch (function) {
    // The wait may return without a key, so the queue is tested again before front() is used.
    case 0:
        while (m.keys.empty()) m.wait_input();
        {
            const unsigned k = m.keys.front();
            m.keys.pop_front();
            return k;
        }
    case 1:
        // A poll that finds nothing lets the host wait once for the next event, so a
        // polling loop sleeps instead of spinning.
        if (m.keys.empty()) m.wait_input();
        return m.keys.empty() ? 0u : m.keys.front();
    case 5:
        // Unlike function 1 this never waits, so a loop that polls with it has to sleep elsewhere.
        if (m.keys.empty()) return 0;
        {
            const unsigned k = m.keys.front();
            m.keys.pop_front();
            return k;
        }
    default: return 0;
    }
}

int getcbrk() { return mach().services().cbrk; }
// Stores only 0 or 1 but returns the argument unchanged: setcbrk(5) stores 1 and returns 5.
int setcbrk(int value) {
    mach().services().cbrk = value ? 1 : 0;
    return value;
}

// ---- mouse --------------------------------------------------------------------------

int pc98mouse(int function) {
    machine::Machine& m = mach();
    if (function != 0) return 0;
    m.mouse_x = m.mouse_y = 0;
    m.mouse_button[0] = m.mouse_button[1] = false;
    return m.mouse_present ? -1 : 0;
}

void pc98mouse(int function, int x, int y) {
    machine::Machine& m = mach();
    if (function == 4) {
        m.mouse_x = std::clamp(x, 0, m.mouse_max_x);
        m.mouse_y = std::clamp(y, 0, m.mouse_max_y);
    } else if (function == 17) {
        // Negative limits become 0, because std::clamp needs an upper bound not below the lower
        // one. The position is then pulled into the new range.
        m.mouse_max_x = std::max(0, x);
        m.mouse_max_y = std::max(0, y);
        m.mouse_x = std::clamp(m.mouse_x, 0, m.mouse_max_x);
        m.mouse_y = std::clamp(m.mouse_y, 0, m.mouse_max_y);
    }
}

void pc98mouse(int function, int& b1, int& b2, int& x, int& y) {
    machine::Machine& m = mach();
    // Other function numbers leave the four outputs untouched.
    if (function != 3) return;
    m.check_quit();
    b1 = m.mouse_button[0] ? -1 : 0;
    b2 = m.mouse_button[1] ? -1 : 0;
    x = m.mouse_x;
    y = m.mouse_y;
}

// ---- beeper and clock ---------------------------------------------------------------

void sound(unsigned hz) { mach().host().tone_on(static_cast<int>(hz)); }
void nosound() { mach().host().tone_off(); }

void delay(unsigned ms) {
    // Shows pending drawing first; otherwise the old picture would stay up during the pause.
    mach().present_if_dirty();
    mach().host().delay(static_cast<int>(ms));
}

// The host's clock already counts every delay (the headless host's virtual clock moves
// only by them), so the machine adds nothing of its own.
long pc_time() { return static_cast<long>(mach().host().unix_seconds()); }

void pc_srand(unsigned seed) { mach().services().rand_next = seed; }

int pc_rand() {
    std::uint32_t& next = mach().services().rand_next;
    // The unsigned product wraps at 32 bits, and the result is taken from bits 16 to 30: a seed of
    // 1 gives 1103527590 and returns 16838.
    next = next * 1103515245u + 12345u;
    return static_cast<int>((next / 65536u) % 32768u);
}
