// Splitting a text into blank-separated words.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kTokMax = 18;

class Str {
public:
    Str();
    ~Str();

    std::array<char, 127> s_work{};                      // work copy of the text
    std::int16_t s_num = 0;                              // words found by the last split
    std::array<std::array<char, 127>, kTokMax> s_tok{};  // the words in order

    // Splits at single-byte blanks (runs of blanks separate, a full-width blank belongs
    // to a word); words beyond the table are dropped.
    void s_token(const char* text);
};
