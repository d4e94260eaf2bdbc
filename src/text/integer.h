// Integers as the program's files hold them, read as a formatted read takes them:
// leading blanks, tabs and line ends skipped, an optional sign, then digits with base
// prefixes: 0x or 0X hexadecimal, a leading 0 octal, otherwise decimal. The digits end at
// the first byte that is no digit of the base, so "08" is octal 0 followed by an 8, and
// "12abc" is 12 followed by "abc". A value outside the signed 16-bit range is unreadable.
//
// Written out here rather than left to the standard library, whose number parsing differs
// between the C++ libraries the program is built with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace integer {

struct Read {
    enum Status { ok, none, out_of_range } status = none;
    std::int16_t value = 0;    // when ok
    int base = 10;             // 8 for a leading 0 ("0" itself too), 16 after 0x
    std::size_t used = 0;      // bytes taken, blanks, sign and digits included
};

// Reads from `in`, which has peek() -> the next byte (0-255) or -1 at the end, and
// take() -> moves past it. A number stops just before the byte that ends it; the bytes
// taken before a failure ("0x" without a hexadecimal digit, a sign alone) are not given
// back.
template <class Source>
constexpr Read read_from(Source& in)
{
    constexpr auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    constexpr auto digit = [](int c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    };
    Read r;
    const auto take = [&] { in.take(); ++r.used; };
    while (blank(in.peek())) take();
    bool negative = false;
    if (const int c = in.peek(); c == '+' || c == '-') {
        negative = c == '-';
        take();
    }
    if (in.peek() == '0') {
        take();
        r.base = 8;
        if (const int c = in.peek(); c == 'x' || c == 'X') {
            take();
            r.base = 16;
            if (digit(in.peek()) >= 16) return r;
        }
    } else if (digit(in.peek()) >= 10) {
        return r;
    }
    long magnitude = 0;   // held just past the range once it is left
    for (int d = digit(in.peek()); d < r.base; d = digit(in.peek())) {
        take();
        magnitude = magnitude * r.base + d;
        if (magnitude > 0x8000) magnitude = 0x8001;
    }
    const long v = negative ? -magnitude : magnitude;
    if (v < INT16_MIN || v > INT16_MAX) {
        r.status = Read::out_of_range;
        return r;
    }
    r.status = Read::ok;
    r.value = static_cast<std::int16_t>(v);
    return r;
}

// The same over the bytes of `s`; `used` tells where the number ended.
constexpr Read read(std::string_view s)
{
    struct Bytes {
        std::string_view s;
        std::size_t i = 0;
        constexpr int peek() const { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; }
        constexpr void take() { ++i; }
    } bytes{s};
    return read_from(bytes);
}

} // namespace integer
