/*
 * Builds a web page with its own data and title out of a template page. The data is deflated,
 * turned into base64 and put in the template's question element; the title is checked, escaped and
 * reduced to ASCII. Both replacements are made on a copy, and the caller's output is filled only
 * after both succeed, so a failure leaves it empty with the reason in the error text.
 */
#include "formats/class_page.h"

#include "formats/deflate.h"
#include "formats/html.h"
#include "text/cp932_chars.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace ktdtool {

namespace {

// The text of the one element that starts with `open` is replaced by `text`.
bool replace_text(std::string& page, std::string_view open, std::string_view close, std::string_view text,
                  std::string& error)
{
    const std::size_t at = page.find(open);
    if (at == std::string::npos || page.find(open, at + 1) != std::string::npos) {
        error = "the page must hold " + std::string(open) + " once, but holds it " +
                (at == std::string::npos ? "nowhere" : "more than once") + "; is it the page of トキノワタリ帖?";
        return false;
    }
    const std::size_t start = at + open.size();
    // The search starts after the opening tag, and both tags stay: with a 7-byte opening at 0 and
    // the closing at 10, bytes 7 to 9 are replaced.
    const std::size_t end = page.find(close, start);
    if (end == std::string::npos) {
        error = "the page has no " + std::string(close) + " after " + std::string(open);
        return false;
    }
    page.replace(start, end - start, text);
    return true;
}

// The title's characters beyond ASCII as character references: the page is ASCII alone,
// which the browser decodes and parses faster, and so is a page made from it.
std::string ascii_only(const std::string& html)
{
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        const std::size_t len = utf8_char_length(html, i);
        // A length of 0 is copied as a single byte as well, so the loop always advances.
        if (len <= 1) {
            out += html[i++];
            continue;
        }
        // The longest code point, 10FFFF, takes 10 characters and the terminator, so 16 is enough.
        // ト becomes &#x30C8;.
        char ref[16];
        std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(utf8_code_point(std::string_view(html).substr(i, len))));
        out += ref;
        i += len;
    }
    return out;
}

}  // namespace

// Each group of three bytes makes four digits, the last group padded with zero bits. A group of n
// bytes has n + 1 real digits and '=' for the rest: "M" is 0x4D0000, giving digits 19 and 16, so
// "TQ==".
std::string base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

bool make_class_page(std::string_view page, std::string_view data, std::string_view title, std::string& out,
                     std::string& error)
{
    // None of the input views may point into out, as it is emptied before they are read.
    out.clear();
    if (title.empty()) {
        error = "the title is empty";
        return false;
    }
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t len = utf8_char_length(title, i);
        // Rejecting length 0 also keeps the loop moving. Tabs and line breaks fall under the
        // control characters refused here.
        if (len == 0 || (len == 1 && static_cast<unsigned char>(title[i]) < 0x20) || title[i] == 0x7F) {
            error = "the title must be one line of UTF-8 text";
            return false;
        }
        i += len;
    }
    std::string made(page);
    // Base64 has no '<', so the data can neither end its element early nor add a second title for
    // the next search. Escaping runs before the character references are made, so it never sees
    // their ampersands.
    if (!replace_text(made, kQuestionElement, "</script>", base64(host::zip::deflate(data)), error) ||
        !replace_text(made, "<title>", "</title>", ascii_only(html_escaped(title)), error))
        return false;
    out = std::move(made);
    return true;
}

}  // namespace ktdtool
