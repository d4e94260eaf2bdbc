// The encoding direction of the CP932 table as constant-expression data, for the
// compile-time texts of sjis_literal.h and for building the run-time index in cp932.cpp.
// Use cp932.h at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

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

} // namespace cp932
