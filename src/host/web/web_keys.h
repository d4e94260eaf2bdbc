// The page's keys: a KeyboardEvent.code names a key by its position, as a USB usage
// does, so the browser's keys go through the window's table (host/common/keymap.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/common/keymap.h"

namespace host {

// The USB usage of a KeyboardEvent.code ("KeyA", "Numpad7", "ArrowUp", ...), or 0 for a
// key the table has no place for.
int usage_of_code(std::string_view code);

// The PC-98 key word of a browser key, as in the window. F11, F12 and the browser's own
// shortcuts (with Ctrl, Alt or Meta) give nothing: the page leaves them to the browser.
std::optional<std::uint16_t> web_keyword(std::string_view code, KeyMods mods, bool meta,
                                         bool digits_as_keypad);

} // namespace host
