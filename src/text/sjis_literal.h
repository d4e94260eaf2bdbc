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
#include <type_traits>

#include "text/cp932.h"
#include "text/cp932_encode.h"

namespace sjis_literals {

namespace detail {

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

// One per text, so each text has one object of static storage.
template <char... Utf8>
struct Sjis {
    static constexpr char utf8[] = {Utf8..., '\0'};
    static constexpr std::size_t size = sjis_size({utf8, sizeof...(Utf8)});
    static constexpr std::array<char, size + 1> bytes = [] {
        std::array<char, size + 1> out{};
        const std::string_view s{utf8, sizeof...(Utf8)};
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

// The characters come as a pack (the GNU form every compiler here supports): clang 14
// crashes printing notes about a literal operator whose parameter is a class object.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
template <typename C, C... Utf8>
constexpr const char* operator""_sj()
{
    static_assert(std::is_same_v<C, char>, "_sj makes Shift-JIS of a narrow UTF-8 literal");
    return detail::Sjis<Utf8...>::bytes.data();
}
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace sjis_literals
