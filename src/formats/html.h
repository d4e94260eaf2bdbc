// Text put into the HTML that the data tool and the page write.
#pragma once

#include <string>
#include <string_view>

namespace ktdtool {

// `s` (UTF-8) as HTML content or an attribute value. Control characters, which have no
// place in a page, become U+FFFD.
std::string html_escaped(std::string_view s);

}  // namespace ktdtool
