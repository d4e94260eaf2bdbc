// The headless host's script: its commands, read with their line numbers.
//
// Script: UTF-8, one command a line; blank lines and lines starting with '#' are ignored.
// Whenever the program waits for input, the host carries out the checkpoints it meets
// (shot, text) and applies the next input command as one event:
//   key NAME [N]        N presses (default 1), one per input request
//   type TEXT           the rest of the line as typed text (converted to CP932)
//   mouse DX DY         relative motion in mouse units
//   button 1|2 down|up
//   click               button 1 down, then up at the next request
//   shot FILE           the picture as shown (640 x 400 PNG, blinking cells visible)
//   text FILE           the text screen as UTF-8
//   quit                the window is closed
// After the last command every input request gets a quit event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

struct ScriptError {
    int line;               // 1-based; 0 when the script as a whole cannot be read
    std::string message;
};

struct ScriptCommand {
    enum class Kind { key, type, mouse, button, click, shot, text, quit };
    Kind kind = Kind::quit;
    int line = 0;
    std::uint16_t keyword = 0;
    int count = 1;           // key presses
    int dx = 0, dy = 0;      // mouse
    int button = 0;
    bool down = false;
    std::string arg;         // CP932 text, or a file name
};

// The key word a key name stands for, nullopt for an unknown name.
using KeyWord = std::optional<std::uint16_t> (*)(std::string_view name);

// The commands of a script, a leading UTF-8 byte order mark skipped; throws ScriptError
// at the first malformed line.
std::vector<ScriptCommand> parse_script(std::string_view script, KeyWord key_word);

} // namespace formats
