// Shift-JIS (CP932) byte structure and conversion to and from UTF-8.
//
// The conversions go one character at a time so that every failure can be pinned to
// the character that caused it; the program's CP932 table does the mapping itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ktdtool {

// The user-defined area that no font holds.
inline bool sjis_user_defined(unsigned char lead) { return lead >= 0xF0 && lead <= 0xF9; }

// Length of the Shift-JIS character at s[i]: 1 or 2, or 0 when the bytes there are not
// a Shift-JIS character (a stray byte, or a lead byte without a valid trail byte).
std::size_t sjis_char_length(std::string_view s, std::size_t i);

// Number of characters of a valid Shift-JIS text (invalid bytes count one each).
std::size_t sjis_char_count(std::string_view s);

// "82 A0" style hex of a few bytes, for messages.
std::string hex_bytes(std::string_view bytes);

class Cp932 {
public:
    // One Shift-JIS character (1 or 2 bytes) to UTF-8; nothing when CP932 has no
    // character with that code.
    std::optional<std::string> decode_char(std::string_view sjis);
    // One UTF-8 encoded code point to Shift-JIS; nothing when CP932 cannot hold it.
    std::optional<std::string> encode_char(std::string_view utf8);

    // A Shift-JIS text shown in UTF-8 for messages: undecodable bytes become <hex>.
    std::string display(std::string_view sjis);
};

// Length of the UTF-8 sequence at s[i] (1-4), or 0 when it is malformed (bad lead,
// missing continuation, overlong form, surrogate or beyond U+10FFFF).
std::size_t utf8_char_length(std::string_view s, std::size_t i);
// The code point of a well-formed sequence.
char32_t utf8_code_point(std::string_view seq);
std::string code_point_name(char32_t cp);   // "U+301C"

}  // namespace ktdtool
