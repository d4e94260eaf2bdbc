// Shift-JIS aware bounded copies.
//
// A lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it form one character; a copy
// into a fixed buffer is cut before a character that no longer fits, so a buffer never
// ends in half of a double-byte character.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace sjis {

constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the longest prefix of `s` that is at most `max` bytes and ends on a
// character boundary. A lead byte at the very end of `s` counts as one byte.
std::size_t fit(std::string_view s, std::size_t max);

// Copies `src` into `dst` (capacity `cap` bytes, NUL included), cut at a character
// boundary; returns the number of bytes copied. `cap` 0 writes nothing.
std::size_t copy(char* dst, std::size_t cap, std::string_view src);

template <std::size_t N>
std::size_t copy(std::array<char, N>& dst, std::string_view src) { return copy(dst.data(), N, src); }

// The text held in a NUL-terminated buffer (never reads past its end).
template <std::size_t N>
std::string_view view(const std::array<char, N>& buf) { return {buf.data(), ::strnlen(buf.data(), N)}; }

} // namespace sjis
