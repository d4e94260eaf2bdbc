// The window host, seen from the executable's main without SDL's headers.
#pragma once

#include <memory>
#include <string>

#include "formats/settings.h"
#include "machine/host.h"

namespace host {

struct WindowOptions {
    HostSettings settings;     // as remembered, with this run's command-line choices applied
    int scale = 0;             // --scale N: a plain window of N x 640 x 400 (0: the remembered
                               // window, or the largest that fits the display)
    bool fullscreen = false;   // --fullscreen: start fullscreen whatever was remembered
};

class WindowHost : public machine::Host {
public:
    // The settings as they stand now: the window's place and size, fullscreen, mute.
    virtual HostSettings settings() const = 0;

    // A message for the user (a failed save), UTF-8: shown in a message box over the
    // window once the program's screen is drawn, when it next waits for input, or at once
    // by show_notices.
    virtual void notify(const std::string& text) = 0;
    virtual void show_notices() = 0;
};

// Opens the window; throws std::runtime_error when SDL or the window cannot start.
std::unique_ptr<WindowHost> make_window_host(const WindowOptions& opts);

} // namespace host

// The same, as the window module (ktd-window.so) exports it: the caller owns the host.
extern "C" host::WindowHost* ktd_open_window(const host::WindowOptions& opts);

// A desktop message box with no window of the program's, UTF-8 texts; returns when the
// user closes it (at once when no box can be shown).
extern "C" void ktd_show_message(const char* title, const char* text);
