// Compile-time Shift-JIS texts: "トキノワタリ帖"_sj is a const char* to the NUL-terminated
// CP932 bytes of the UTF-8 literal, made through the project's CP932 table, so every
// compiler makes the same bytes. A character CP932 cannot encode, or a literal that is not
// well-formed UTF-8, does not compile.
//
//   using namespace sjis_literals;
//   g.gsay(KG_FONT_NORMAL, 38, 25, 10, "トキノワタリ帖"_sj);
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/cp932.h"
#include "text/cp932_encode.h"

namespace sjis_literals {

namespace detail {

// A string literal as a template argument (its bytes, NUL included).
template <std::size_t N>
struct Utf8Text {
    char bytes[N]{};
    consteval Utf8Text(const char (&s)[N])
    {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
    constexpr std::string_view view() const { return {bytes, N - 1}; }
};

// Reached only in a constant evaluation that must fail: the text cannot be Shift-JIS.
void not_encodable_in_cp932();

consteval std::size_t sjis_size(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = cp932::next_utf8(s, i);
        const std::uint16_t code = cp == cp932::kBadUtf8 ? 0 : cp932::encode_slow(cp);
        if (code == 0 && cp != 0) not_encodable_in_cp932();
        n += code > 0xFF ? 2 : 1;
    }
    return n;
}

template <Utf8Text T>
struct Sjis {
    static constexpr std::size_t size = sjis_size(T.view());
    static constexpr std::array<char, size + 1> bytes = [] {
        std::array<char, size + 1> out{};
        const std::string_view s = T.view();
        std::size_t o = 0;
        for (std::size_t i = 0; i < s.size();) {
            const std::uint16_t code = cp932::encode_slow(cp932::next_utf8(s, i));
            if (code > 0xFF) out[o++] = static_cast<char>(code >> 8);
            out[o++] = static_cast<char>(code & 0xFF);
        }
        return out;
    }();
};

} // namespace detail

template <detail::Utf8Text T>
constexpr const char* operator""_sj()
{
    return detail::Sjis<T>::bytes.data();
}

} // namespace sjis_literals
