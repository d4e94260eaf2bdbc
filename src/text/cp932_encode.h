// The encoding direction of the CP932 table as constant-expression data, for the
// compile-time texts of sjis_literal.h and for building the run-time index in cp932.cpp.
// Use cp932.h at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cp932 {

struct EncodePair {
    char16_t unicode;
    std::uint16_t code;
};

namespace table {
#include "text/cp932_encode.inc"
} // namespace table

// The code of a character by binary search; 0 when it cannot be encoded.
constexpr std::uint16_t encode_slow(char32_t cp)
{
    if (cp < 0x80) return static_cast<std::uint16_t>(cp);
    std::size_t lo = 0, hi = std::size(table::kEncode);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (table::kEncode[mid].unicode < cp) lo = mid + 1;
        else hi = mid;
    }
    return lo < std::size(table::kEncode) && table::kEncode[lo].unicode == cp ? table::kEncode[lo].code : 0;
}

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

} // namespace cp932
