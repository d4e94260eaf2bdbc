// Conversions between UTF-8 (the desktop's text) and CP932 (the program's Shift-JIS).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// nullopt when the text is not valid UTF-8 or holds a character CP932 cannot encode.
std::optional<std::string> utf8_to_cp932(std::string_view utf8);

} // namespace host
