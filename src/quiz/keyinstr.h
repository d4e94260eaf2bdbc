// The ten-key entry field of the year-entry questions: up to five digits keyed on the
// ten-key pad, drawn in double-size graphic text, erased by redrawing in the box colour.
#pragma once

#include <array>
#include <cstdint>

class KeyInStr {
public:
    KeyInStr();

    std::int16_t ki_stop;      // 1 when the last entry was ended with ESC
    std::int16_t ki_code;      // last key: 0-9 digit, 10 ESC, 11 BS, 12 DEL, 13 RETURN
    std::int16_t ki_x;         // pixel position of the entry text
    std::int16_t ki_y;
    std::int16_t ki_on_col;    // colour of the entry text
    std::int16_t ki_of_col;    // erase colour: the entry box's fill
    std::array<const char*, 10> ki_digit;   // "0" ... "9"
    std::array<char, 127> ki_str{};         // the entry: exactly ki_len digits
    std::array<char, 127> ki_work{};
    std::int16_t ki_len;       // digits in the entry, 0-5

    // Reads one entry; returns on RETURN, on ESC or once a fifth digit was keyed.
    void ki_getkey();
    void ki_putans();
    void ki_delone();
    void ki_delall();
    void ki_fixans();
    void ki_get_on_col(int c);
    void ki_get_of_col(int c);

private:
    void ki_draw(int colour);
};
