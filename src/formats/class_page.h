// A class's own page, made from the built page: the page carries its question data,
// compressed as raw DEFLATE, as base64 in the text of one element,
//
//   <script type="application/octet-stream" id="question-data">BASE64</script>
//
// which the page unpacks and hands to the program as /share/kotoden.dat, and its title in
// <title>.
// Making a class page replaces the whole text of these two elements, nothing else: the
// same can be done to the page's bytes anywhere, a browser included.
#pragma once

#include <string>
#include <string_view>

namespace ktdtool {

inline constexpr std::string_view kQuestionElement =
    "<script type=\"application/octet-stream\" id=\"question-data\">";

// `page` with the question data `data` (compressed here) and the title `title` (UTF-8, written
// HTML-escaped). False, with `error` saying why, when the page lacks either element
// (or has one twice) or the title is not one line of UTF-8 text.
bool make_class_page(std::string_view page, std::string_view data, std::string_view title, std::string& out,
                     std::string& error);

std::string base64(std::string_view bytes);

}  // namespace ktdtool
