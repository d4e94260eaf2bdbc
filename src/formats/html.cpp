/*
 * Escapes text for HTML in one pass over its bytes, turning five markup characters into entities.
 */
#include "formats/html.h"

namespace ktdtool {

std::string html_escaped(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Without the cast, UTF-8 bytes could be negative and pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

}  // namespace ktdtool
