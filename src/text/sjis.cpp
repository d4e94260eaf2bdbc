/*
 * Cuts Shift-JIS text to a byte limit without splitting a double-byte character; copy leaves the
 * choice of the cut to fit.
 */
#include "text/sjis.h"

namespace sjis {

std::size_t fit(std::string_view s, std::size_t max)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t unit = char_length(s, i);
        if (i + unit > max) break;
        i += unit;
    }
    return i;
}

std::size_t copy(char* dst, std::size_t cap, std::string_view src)
{
    if (cap == 0) return 0;
    // One byte is kept back for the NUL.
    const std::size_t n = fit(src, cap - 1);
    if (n) std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}

} // namespace sjis
