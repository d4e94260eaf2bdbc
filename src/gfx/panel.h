// Common base of the screen panels: a column of graphic texts, the cell geometry the
// derived panels draw with, the mouse flag for their scanners and the name input box.
#pragma once

#include <cstdint>

class Panel {
public:
    Panel();

    std::int16_t p_x;      // pixel x of graphic texts, or text column of the input box
    std::int16_t p_y;      // pixel y of graphic texts, or text row of the input box
    std::int16_t p_w;      // width of the current cell
    std::int16_t p_h;      // height of the current cell (set by derived panels)
    std::int16_t p_step;   // distance between lines of msay_y, in units of p_y
    std::int16_t p_col;    // palette colour of msay_y's texts
    std::int16_t p_w1;     // width in text columns of a file list's first column
    std::int16_t p_mouse;  // 1 when the panel's scanners use the mouse

    // Graphic text s at (p_x, p_y + p_step * line) in p_col, style 0.
    void msay_y(int line, const char* s);
    // Ten-underscore input box at text column p_x, row p_y + line; the cursor is left on
    // its first cell with the normal attribute.
    void cinbox(int line);
    void getispmouse(int f);
};
