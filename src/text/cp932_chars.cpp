/*
 * Splits and converts Shift-JIS text one character at a time. sjis_char_length tells characters
 * from stray bytes, and the loops that count or display step one byte over a stray one, so they
 * keep moving. The Cp932 conversions add to the shared table lookups the demand that the input be
 * exactly one character; display builds on decode_char and falls back to hex.
 */
#include "text/cp932_chars.h"

#include <cstdint>
#include <cstdio>

#include "text/cp932.h"
#include "text/sjis.h"

namespace ktdtool {

std::size_t sjis_char_length(std::string_view s, std::size_t i)
{
    const std::size_t len = sjis::char_length(s, i);
    if (len == 2) return 2;
    // sjis::char_length also answers 1 for bytes that are no character, so a lone lead byte or
    // 0x80 is sorted out here.
    return sjis::is_single(static_cast<unsigned char>(s[i])) ? 1 : 0;
}

std::size_t sjis_char_count(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const std::size_t len = sjis_char_length(s, i);
        i += len == 0 ? 1 : len;
    }
    return n;
}

std::string hex_bytes(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes) {
        char buf[4];
        // Without the cast a signed char such as 0x82 would be widened as a negative number and
        // print leading Fs.
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(ch));
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

std::optional<std::string> Cp932::decode_char(std::string_view sjis)
{
    if (sjis.empty() || sjis.size() > 2) return std::nullopt;
    const auto lead = static_cast<unsigned char>(sjis[0]);
    // Two bytes need a lead byte first, and one byte must not be a lead byte. A bad trail byte
    // passes here but gets 0 from to_unicode.
    if ((sjis.size() == 2) != sjis::is_lead(lead)) return std::nullopt;
    const auto code = static_cast<std::uint16_t>(sjis.size() == 2 ? lead << 8 | static_cast<unsigned char>(sjis[1]) : lead);
    const char32_t cp = cp932::to_unicode(code);
    if (cp == 0 && code != 0) return std::nullopt;
    std::string out;
    cp932::append_utf8(out, cp);
    return out;
}

std::optional<std::string> Cp932::encode_char(std::string_view utf8)
{
    if (utf8.empty()) return std::nullopt;
    std::size_t i = 0;
    const char32_t cp = cp932::next_utf8(utf8, i);
    // next_utf8 moves i past one sequence, so anything left over means more than one character.
    if (cp == cp932::kBadUtf8 || i != utf8.size()) return std::nullopt;
    const std::uint16_t code = cp932::from_unicode(cp);
    if (code == 0 && cp != 0) return std::nullopt;
    std::string out;
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    return out;
}

std::string Cp932::display(std::string_view sjis)
{
    std::string out;
    for (std::size_t i = 0; i < sjis.size();) {
        const std::size_t len = sjis_char_length(sjis, i);
        if (len == 0) {
            out += '<' + hex_bytes(sjis.substr(i, 1)) + '>';
            ++i;
            continue;
        }
        const auto ch = sjis.substr(i, len);
        const auto c = static_cast<unsigned char>(ch[0]);
        // Control characters would decode without error, so they are caught first; a line feed
        // shows as <0A>, a tab stays as it is.
        if (len == 1 && (c < 0x20 || c == 0x7F) && c != '\t') {
            out += '<' + hex_bytes(ch) + '>';
        } else if (auto u = decode_char(ch)) {
            out += *u;
        } else {
            out += '<' + hex_bytes(ch) + '>';
        }
        i += len;
    }
    return out;
}

std::size_t utf8_char_length(std::string_view s, std::size_t i)
{
    const std::size_t start = i;
    return cp932::next_utf8(s, i) == cp932::kBadUtf8 ? 0 : i - start;
}

char32_t utf8_code_point(std::string_view seq)
{
    std::size_t i = 0;
    return cp932::next_utf8(seq, i);
}

std::string code_point_name(char32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

}  // namespace ktdtool
