/*
 * Reads and writes the host's window and sound settings as plain key=value lines. Loading is
 * lenient: parse_settings() starts from the defaults and passes over lines, keys and values it
 * does not understand, so a damaged file costs only the settings affected. Saving builds the whole
 * text with format_settings(), in a form the parser reads back, then creates the folder and hands
 * the text to the atomic writer.
 */
#include "formats/settings.h"

#include <charconv>
#include <iterator>
#include <system_error>

#include "dos/atomic_file.h"
#include "dos/hostfs.h"

namespace host {
namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Leaves out unchanged on failure, so a bad value keeps the setting as it was. The whole text must
// be a number: "80%" is refused, not read as 80.
bool to_int(std::string_view s, int lo, int hi, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Words are matched exactly, in lower case; "True" is refused and leaves out as it was.
bool to_bool(std::string_view s, bool& out) {
    if (s == "1" || s == "true" || s == "yes") out = true;
    else if (s == "0" || s == "false" || s == "no") out = false;
    else return false;
    return true;
}

// Coordinates may run from -1048576 to 1048576 and sizes from 1 to 32768. A value outside is
// refused, not clamped.
constexpr int kMaxCoord = 1 << 20;
constexpr int kMaxSize = 1 << 15;

} // namespace

HostSettings parse_settings(std::string_view text) {
    HostSettings s;
    // The coordinates wait here until both are known, so half a position never reaches the
    // settings.
    int x = 0, y = 0;
    bool got_x = false, got_y = false;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // When a key is repeated the last valid value wins, except that a bad later coordinate
        // also clears its flag and so discards the position.
        if (key == "window_x") got_x = to_int(value, -kMaxCoord, kMaxCoord, x);
        else if (key == "window_y") got_y = to_int(value, -kMaxCoord, kMaxCoord, y);
        else if (key == "window_width") to_int(value, 1, kMaxSize, s.window.width);
        else if (key == "window_height") to_int(value, 1, kMaxSize, s.window.height);
        else if (key == "maximized") to_bool(value, s.window.maximized);
        else if (key == "fullscreen") to_bool(value, s.fullscreen);
        else if (key == "volume") to_int(value, 0, 100, s.volume);
        else if (key == "muted") to_bool(value, s.muted);
        else if (key == "digits_as_keypad") to_bool(value, s.digits_as_keypad);
    }
    // A size needs both sides, a position both coordinates.
    if (s.window.width == 0 || s.window.height == 0) s.window.width = s.window.height = 0;
    if (got_x && got_y) {
        s.window.has_position = true;
        s.window.x = x;
        s.window.y = y;
    }
    return s;
}

std::string format_settings(const HostSettings& s) {
    std::string out = "# Window settings of the chronology trainer, written at the end of each run.\n";
    auto put = [&out](const char* key, int v) { out.append(key).append("=").append(std::to_string(v)).append("\n"); };
    // An unset position or size is left out altogether, so that reading the file back leaves it
    // unset too.
    if (s.window.has_position) {
        put("window_x", s.window.x);
        put("window_y", s.window.y);
    }
    if (s.window.width > 0 && s.window.height > 0) {
        put("window_width", s.window.width);
        put("window_height", s.window.height);
    }
    // Flags pass through put() as integers and come out as 1 or 0, which to_bool() accepts.
    put("maximized", s.window.maximized);
    put("fullscreen", s.fullscreen);
    put("volume", s.volume);
    put("muted", s.muted);
    put("digits_as_keypad", s.digits_as_keypad);
    return out;
}

HostSettings load_settings(const std::string& file) {
    std::string text;
    // A file that cannot be read gives the defaults, with no error reported.
    if (!hostfs::read(file, text)) return {};
    return parse_settings(text);
}

std::string save_settings(const std::string& file, const HostSettings& s) {
    const std::string folder = hostfs::parent(file);
    // make_folders() answers with an error text, empty on success. The folder must exist before
    // the file can be written into it.
    if (const std::string e = hostfs::make_folders(folder); !e.empty()) return "cannot create " + folder + ": " + e;
    std::string error;
    atomic_file::write(file.c_str(), format_settings(s), &error);
    // The caller learns of a failed write only from this text, as the result of write() itself is
    // not used.
    return error;
}

} // namespace host
