// The byte structure of Shift-JIS, and bounded copies that respect it.
//
// A lead byte (0x81-0x9F, 0xE0-0xFC) followed by a trail byte (0x40-0xFC but not 0x7F)
// is one double-byte character; every other byte stands for itself, a lead byte without
// a trail byte after it included. A copy into a fixed buffer is cut before a character
// that no longer fits, so a buffer never ends in half of a double-byte character.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace sjis {

constexpr bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
// A byte that is a character by itself: ASCII and the half-width katakana. The others
// that are not lead bytes (0x80, 0xA0, 0xFD-0xFF) stand for themselves but are none.
constexpr bool is_single(unsigned char b) { return b <= 0x7F || (b >= 0xA1 && b <= 0xDF); }

// Bytes of the character that starts at s[i] (i < s.size()): 1 or 2.
constexpr std::size_t char_length(std::string_view s, std::size_t i)
{
    return is_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                   is_trail(static_cast<unsigned char>(s[i + 1]))
               ? 2
               : 1;
}

// The double-byte codes numbered densely, lead byte by lead byte: 0 for 0x8140 up to
// kDoubleCodes - 1 for 0xFCFC; -1 for a pair that is no double-byte character.
inline constexpr int kLeadBytes = 60, kTrailBytes = 189;   // trail bytes counted 0x40-0xFC
inline constexpr int kDoubleCodes = kLeadBytes * kTrailBytes;
constexpr int double_index(unsigned char lead, unsigned char trail)
{
    if (!is_lead(lead) || !is_trail(trail)) return -1;
    return (lead < 0xA0 ? lead - 0x81 : lead - 0xE0 + 31) * kTrailBytes + (trail - 0x40);
}

// Length of the longest prefix of `s` that is at most `max` bytes and ends on a
// character boundary.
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
