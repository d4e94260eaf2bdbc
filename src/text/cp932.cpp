/*
 * Converts between CP932 codes and Unicode, for single characters and whole texts. to_unicode and
 * from_unicode are table lookups that answer 0 when there is no mapping; from_utf8 and to_utf8
 * loop over them and give up at the first character that fails. As 0 is also the proper answer for
 * NUL, both loops check the input before taking 0 as a failure.
 */
#include "text/cp932.h"

#include <array>

#include "text/cp932_encode.h"
#include "text/sjis.h"

namespace cp932 {

namespace {

#include "text/cp932_decode.inc"

// The encoding direction indexed by character (BMP only: nothing beyond it encodes).
constexpr std::array<std::uint16_t, 0x10000> make_encode_index()
{
    // Zero-filled, so a character without a pair in kEncode reads as 0.
    std::array<std::uint16_t, 0x10000> index{};
    for (unsigned c = 0; c < 0x80; ++c) index[c] = static_cast<std::uint16_t>(c);
    for (const EncodePair& p : table::kEncode) index[p.unicode] = p.code;
    return index;
}
constexpr std::array<std::uint16_t, 0x10000> kEncodeIndex = make_encode_index();

} // namespace

char32_t to_unicode(std::uint16_t code)
{
    if (code < 0x100) return kSingle[code];
    // The second cast keeps the low byte: 0x8140 splits into 0x81 and 0x40, which is index 0.
    const int index = sjis::double_index(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
    return index < 0 ? 0 : kDouble[index];
}

std::uint16_t from_unicode(char32_t cp)
{
    // The bound keeps characters beyond U+FFFF, and kBadUtf8, from indexing past the table.
    return cp < kEncodeIndex.size() ? kEncodeIndex[cp] : 0;
}

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+3042 becomes E3 81 82: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<std::string> from_utf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = next_utf8(utf8, i);
        if (cp == kBadUtf8) return std::nullopt;
        const std::uint16_t code = from_unicode(cp);
        if (code == 0 && cp != 0) return std::nullopt;
        if (code > 0xFF) out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

std::optional<std::string> to_utf8(std::string_view sjis)
{
    std::string out;
    // Only a size hint: a half-width katakana grows from one byte to three, and the string can
    // still reallocate.
    out.reserve(sjis.size() * 3 / 2);
    for (std::size_t i = 0; i < sjis.size();) {
        const auto b = static_cast<unsigned char>(sjis[i]);
        const std::size_t n = sjis::char_length(sjis, i);
        if (n == 1 && sjis::is_lead(b)) return std::nullopt;   // cut off, or no trail byte
        const auto code = static_cast<std::uint16_t>(n == 2 ? b << 8 | static_cast<unsigned char>(sjis[i + 1]) : b);
        const char32_t cp = to_unicode(code);
        if (cp == 0 && code != 0) return std::nullopt;
        append_utf8(out, cp);
        i += n;
    }
    return out;
}

} // namespace cp932
