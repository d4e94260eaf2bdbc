// Coloured text at a text cell, optionally padded to a field width, through the
// program's standard output stream.
#pragma once

#include <array>
#include <cstdint>

class TView {
public:
    std::int16_t tv_x = 0;        // column of the next output (1-80)
    std::int16_t tv_y = 0;        // row of the next output (1-20)
    std::int16_t tv_width = 0;    // field width in bytes; 0 = no fill blanks
    std::int16_t tv_colour = 0;   // text colour code of the next output
    std::array<char, 80> tv_text{};   // NUL-terminated Shift-JIS, at most 79 bytes

    // Writes the attribute sequence of a text colour code (0-7, 10-16; others: nothing).
    void tcol(int code);
    void tgetc(int code);
    void tgetw(int w);
    // Copies s (cut at a character boundary to fit), sets the position, then outputs.
    void tsay(int x, int y, const char* s);
    // Attribute, cursor move, text padded to tv_width, flush.
    void tsay();
    // w blanks (at least one) in code 0 from (x, y); leaves the attribute at code 0.
    void tnclr(int x, int y, int w);
};
