// The state behind the free service functions, one set per machine so that a new machine
// starts clean.
#pragma once

#include <cstdint>
#include "machine/console.h"
#include "machine/console_io.h"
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
    explicit Services(Machine& m) : console(m), out(console), in(console) {}

    GfxState gfx;
    Console console;
    ConsoleOut out;
    ConsoleIn in;

    int cbrk = 0;
    std::uint32_t rand_next = 1;
};

} // namespace machine
