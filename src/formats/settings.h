// The window's own settings, kept apart from the program's files: a small key=value file
// (settings.ini) that is read at start and written, atomically, at the end of a run.
#pragma once

#include <string>
#include <string_view>

namespace host {

struct WindowGeometry {
    bool has_position = false;   // x, y in desktop coordinates
    int x = 0, y = 0;
    int width = 0, height = 0;   // desktop units (points on HiDPI desktops); 0 = not known yet
    bool maximized = false;
    bool operator==(const WindowGeometry&) const = default;
};

struct HostSettings {
    static constexpr int kDefaultVolume = 50;

    WindowGeometry window;        // the window when neither fullscreen nor maximized
    bool fullscreen = false;
    int volume = kDefaultVolume;  // 0 to 100
    bool muted = false;
    bool digits_as_keypad = false;
    bool operator==(const HostSettings&) const = default;
};

// Unknown keys, malformed lines and values out of range are skipped: each setting keeps
// its default then.
HostSettings parse_settings(std::string_view text);
std::string format_settings(const HostSettings& s);

// A missing or unreadable file gives the defaults.
HostSettings load_settings(const std::string& file);

// Creates the folder when needed and replaces `file` through the program's one writer
// (dos/atomic_file.h). Returns an error message, empty on success.
std::string save_settings(const std::string& file, const HostSettings& s);

} // namespace host
