// The state behind the free service functions, one set per machine so that a new machine
// starts clean.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "machine/console.h"
#include "machine/machine.h"

namespace machine {

// Graphics-library state; numbers as the BGI functions take them.
struct GfxState {
    bool initialised = false;
    int result = -1;             // last error, grNoInitGraph until initgraph
    int color = 15;
    int bkcolor = 0;
    int fill_pattern = 1;
    int fill_color = 15;
    int thickness = 1;
    int font = 0;
    int charsize = 1;
    int cpx = 0, cpy = 0;
};

struct Machine::Services {
    explicit Services(Machine& m)
        : console(m), outbuf(console), inbuf(console), out(&outbuf), in(&inbuf) {
        out.setf(std::ios::unitbuf);
        // A quit request thrown inside a read must reach the entry routine.
        in.exceptions(std::ios::badbit);
    }

    GfxState gfx;
    Console console;
    ConsoleOutBuf outbuf;
    ConsoleInBuf inbuf;
    std::ostream out;
    std::istream in;

    int cbrk = 0;
    std::uint32_t rand_next = 1;
};

} // namespace machine
