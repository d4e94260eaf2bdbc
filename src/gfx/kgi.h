// The graphics plane as the program sees it: pages, palette, graphic text, and the
// composite drawing primitives every panel is built from.
#pragma once

#include <cstdint>

// Composite drawing operations. No data: a KGI object is what they are called on.
// Boxes cover x ... x+w by y ... y+h (the library's corners are inclusive). A fill
// colour of 0 means "no fill" for box, gakubuti and rbox. None of them restores the
// drawing colour or fill style it set.
class KGIbit {
public:
    // Bevelled box: light top/left inside, dark right/bottom on and one pixel outside.
    void box(int x, int y, int w, int h, int fill, int light, int dark);
    // Picture frame of thickness t around the box, lit top/left bands, shaded right/bottom.
    void gakubuti(int x, int y, int w, int h, int t, int line, int fill, int light, int dark);
    // Bevelled box with a dotted shadow of depth w/10 in colour 13.
    void sbox(int x, int y, int w, int h, int fill, int light, int dark);
    // Dotted drop shadow (interleave fill) from (x+d/2, y+d/2) to (x+w+d, y+h+d).
    void shadow(int x, int y, int w, int h, int d, int colour);
    // Box with quarter-circle corners of radius r centred on the rectangle's corners.
    void rbox(int x, int y, int w, int h, int r, int line, int fill);
    // Highlight along the upper-left inside of an rbox (3-pixel pen).
    void rboxhilight(int x, int y, int w, int h, int r, int colour);
    // Shade over the lower-right outline of an rbox (3-pixel pen).
    void rboxdarkpart(int x, int y, int w, int h, int r, int colour);
    // Box behind text cells: column x, row y (1-based), w cells by h rows; always filled.
    void tbox(int x, int y, int w, int h, int line, int fill);
};

// Text style codes of kg_font.
enum : int {
    KG_FONT_NORMAL = 0,   // default font, size 1
    KG_FONT_DOUBLE = 1,   // default font, size 2
    KG_FONT_SCRIPT = 7,   // stroked script font, size 4
};

class KGI : public KGIbit {
public:
    // Graphic-text state; every user sets all four before drawing text.
    std::int16_t kg_x = 0;
    std::int16_t kg_y = 0;
    std::int16_t kg_colour = 0;
    std::int16_t kg_font = 0;

    void screen_0();   // show page 0, draw on page 0
    void screen_1();   // show page 1, draw on page 1
    void screen_2();   // show page 0, draw on page 1

    // Palette entry i to the levels r, g, b (0-15).
    void gpal(int i, int r, int g, int b);
    // Every entry black, 0 ... 15 in order.
    void gpaldark();

    void ggetx(int x);
    void ggety(int y);
    void ggetc(int c);
    void ggetfont(int f);

    // Draws s with its top-left corner at (kg_x, kg_y) in kg_colour and style kg_font.
    void gsay(const char* s);
    void gsay(int f, int x, int y, int c, const char* s);

    // Clears both pages, darkens the palette, resets the text screen and closes graphics.
    void gend();
};
