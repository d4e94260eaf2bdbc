// The window module's entry point, which ktd looks up by name after loading the module.
#include <SDL.h>

#include "host/sdl/window_host.h"

extern "C" host::WindowHost* ktd_open_window(const host::WindowOptions& opts) {
    return host::make_window_host(opts).release();
}

extern "C" void ktd_show_message(const char* title, const char* text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
