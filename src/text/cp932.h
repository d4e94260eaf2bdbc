// The project's one CP932 (Windows Shift-JIS) table, generated from iconv by
// scripts/make-cp932-table; every conversion between Unicode and the program's Shift-JIS
// goes through it.
//
// A code is a single byte 0x00-0xFF (ASCII, 0xA1-0xDF half-width katakana) or a
// double-byte character lead << 8 | trail (text/sjis.h). Lookups are direct-indexed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp932 {

// One well-formed UTF-8 sequence at s[i]: its scalar value, with i moved past it; on
// malformed input (bad lead, missing continuation, overlong form, surrogate, beyond
// U+10FFFF) returns kBadUtf8 and leaves i alone.
inline constexpr char32_t kBadUtf8 = 0xFFFFFFFF;
constexpr char32_t next_utf8(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t cp, min;
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return kBadUtf8;
    if (s.size() - i < len) return kBadUtf8;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return kBadUtf8;
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBadUtf8;
    i += len;
    return cp;
}

// The character of a code; 0 when CP932 has none (and for the code 0x00 itself).
char32_t to_unicode(std::uint16_t code);

// The code iconv gives for a character; 0 when CP932 cannot encode it (and for U+0000).
// Where several characters share a code (NEC and IBM duplicates, U+301C and U+FF5E) each
// of them gives that code.
std::uint16_t from_unicode(char32_t cp);

// Whole texts; nullopt on malformed UTF-8, a character CP932 cannot encode, a stray or
// cut-off Shift-JIS byte, or a code with no character. NUL passes through both ways.
std::optional<std::string> from_utf8(std::string_view utf8);
std::optional<std::string> to_utf8(std::string_view sjis);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t cp);

} // namespace cp932
