// The window host, seen from the executable's main without SDL's headers.
#pragma once

#include <memory>

#include "machine/host.h"

namespace host {

struct WindowOptions {
    int scale = 2;                  // --scale N
    bool fullscreen = false;        // --fullscreen
    bool digits_as_keypad = false;  // --digits-as-keypad: main digits and minus act as the ten-key pad
};

// Opens the window; throws std::runtime_error when SDL or the window cannot start.
std::unique_ptr<machine::Host> make_window_host(const WindowOptions& opts);

} // namespace host
