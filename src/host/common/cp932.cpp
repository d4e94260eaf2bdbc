/*
 * Converts text with iconv in pieces of up to 256 output bytes; empty input gives an empty string,
 * not nullopt.
 */
#include "host/common/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace host {

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    std::string in(utf8);
    char* src = in.data();
    std::size_t left = in.size();
    char buf[256];
    bool ok = true;
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        // E2BIG only means buf is full: src and left have advanced, so the next pass continues
        // there. Other errors, such as a cut-off final character, fail the conversion.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

} // namespace host
