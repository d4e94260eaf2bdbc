/*
 * Splits Shift-JIS and UTF-8 text into characters and converts single characters between the two
 * through iconv. The length functions find where a character ends and give 0 for bytes that form
 * none; callers then step one byte themselves. A Cp932 object holds one iconv handle for each
 * direction, and each conversion resets its handle first, so a failed character does not affect
 * the next. The remaining functions turn bytes and code points into text for messages.
 */
#include "cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace ktdtool {

// i must be inside s. A lead byte counts only together with a valid trail byte, so one at the very
// end of s gives 0.
std::size_t sjis_char_length(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (sjis_lead(c)) {
        if (i + 1 < s.size() && sjis_trail(static_cast<unsigned char>(s[i + 1])))
            return 2;
        return 0;
    }
    return sjis_single(c) ? 1 : 0;
}

// Each byte that belongs to no character counts as one, so damaged text still gets a count.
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
        // Two digits and the closing null need 3 bytes. The cast to unsigned char keeps bytes from
        // 0x80 up from being widened as negative numbers.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(ch));
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

namespace {

iconv_t open_or_throw(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure with the value -1 cast to its handle type, not with a null
    // pointer.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("this system's iconv cannot convert from ") + from + " to " + to);
    return cd;
}

}  // namespace

Cp932::Cp932()
    : to_utf8_(open_or_throw("UTF-8", "CP932")), from_utf8_(open_or_throw("CP932", "UTF-8"))
{
}

Cp932::~Cp932()
{
    iconv_close(static_cast<iconv_t>(to_utf8_));
    iconv_close(static_cast<iconv_t>(from_utf8_));
}

// Meant for one character at a time: the output must fit the 16 bytes of out, and longer results
// come back as nullopt, like input that cannot be converted.
std::optional<std::string> Cp932::convert(void* handle, std::string_view in)
{
    auto cd = static_cast<iconv_t>(handle);
    // Puts the handle back into its initial state, since an earlier call may have stopped halfway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A copy is needed because iconv takes a pointer to non-const input.
    std::string input(in);
    char out[16];
    char* inp = input.data();
    std::size_t inleft = input.size();
    char* outp = out;
    std::size_t outleft = sizeof out;
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1) || inleft != 0)
        return std::nullopt;
    // Flush any shift state (none for these encodings, but cheap to be correct).
    if (iconv(cd, nullptr, nullptr, &outp, &outleft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    // Empty input ends here: it gives nullopt, not an empty string.
    if (outp == out)
        return std::nullopt;
    return std::string(out, static_cast<std::size_t>(outp - out));
}

std::optional<std::string> Cp932::decode_char(std::string_view sjis)
{
    return convert(to_utf8_, sjis);
}

std::optional<std::string> Cp932::encode_char(std::string_view utf8)
{
    return convert(from_utf8_, utf8);
}

// Never fails: whatever cannot be shown appears as its hex code. The bytes 41 82 0A give
// "A<82><0A>", because 82 is a lead byte without a valid trail and 0A is a control character.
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

// i must be inside s. The first byte gives the length and the smallest code point allowed for it;
// a cut-off sequence or a wrong continuation byte gives 0.
std::size_t utf8_char_length(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return 1;
    std::size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    const char32_t cp = utf8_code_point(s.substr(i, len));
    // Refuses overlong forms, values past the end of Unicode and surrogates. C0 AF, for example,
    // has the right shape but decodes to 0x2F, below the minimum of 0x80 for two bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Checks nothing: seq must be one whole, non-empty sequence. E3 81 82 gives 3, 1 and 2 after
// masking, which the shifts join to 0x3042.
char32_t utf8_code_point(std::string_view seq)
{
    const auto b0 = static_cast<unsigned char>(seq[0]);
    char32_t cp;
    if (seq.size() == 1)
        return b0;
    if (seq.size() == 2)
        cp = b0 & 0x1F;
    else if (seq.size() == 3)
        cp = b0 & 0x0F;
    else
        cp = b0 & 0x07;
    for (std::size_t k = 1; k < seq.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
    return cp;
}

std::string code_point_name(char32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

}  // namespace ktdtool
