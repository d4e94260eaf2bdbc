// The project's one CP932 (Windows Shift-JIS) table, generated from iconv by
// scripts/make-cp932-table; every conversion between Unicode and the program's Shift-JIS
// goes through it.
//
// A code is a single byte 0x00-0xFF (ASCII, 0xA1-0xDF half-width katakana) or a
// double-byte character lead << 8 | trail. Lookups are direct-indexed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/cp932_encode.h"

namespace cp932 {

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
