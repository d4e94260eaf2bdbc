// Message lines on the text-cell grid, built from the drawing primitives.
#pragma once

// A filled box behind one text row with a text-screen text one cell inside it.
class MesWin {
public:
    // Row y, columns x ... x+w-1; text in text colour code `code`, padded to w-1 bytes.
    void lin(int x, int y, int w, int line, int fill, int code, const char* s);
};

// A bevelled message line with graphic text, or an empty bevelled frame.
class MesFrm {
public:
    // One text row at column x, row y, w cells wide; text in palette colour `colour`.
    void lin(int x, int y, int w, int fill, int light, int dark, int colour, const char* s);
    // h text rows at column x, row y, w cells wide.
    void win(int x, int y, int w, int h, int fill, int light, int dark);
};
