#include "data/str.h"

#include <string_view>

#include "text/sjis.h"

Str::Str() = default;

Str::~Str() = default;

void Str::s_token(const char* text)
{
    s_num = 0;
    sjis::copy(s_work, text ? std::string_view(text) : std::string_view());
    // Trail bytes of double-byte characters are never 0x20, so a plain byte scan for
    // single-byte blanks does not split a character.
    const std::string_view work = sjis::view(s_work);
    std::size_t i = 0;
    while (i < work.size() && s_num < kTokMax) {
        while (i < work.size() && work[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < work.size() && work[i] != ' ') ++i;
        if (i > start) {
            sjis::copy(s_tok[s_num], work.substr(start, i - start));
            ++s_num;
        }
    }
}
