// The window module's entry point, which ktd looks up by name after loading the module.
#include "host/sdl/window_host.h"

extern "C" host::WindowHost* ktd_open_window(const host::WindowOptions& opts) {
    return host::make_window_host(opts).release();
}
