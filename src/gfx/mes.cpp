/*
 * Turns 1-based text cells into pixels and draws message lines: MesWin puts text-screen characters
 * over a plain box, MesFrm graphic text inside a bevelled one.
 */
#include "gfx/mes.h"

#include "gfx/kgi.h"
#include "gfx/tview.h"

void MesWin::lin(int x, int y, int w, int line, int fill, int code, const char* s)
{
    KGI g;
    g.tbox(x, y, w, 1, line, fill);
    TView t;
    t.tnclr(x + 1, y, w);
    t.tgetc(code);
    t.tgetw(w - 1);
    t.tsay(x + 1, y, s);
}

void MesFrm::lin(int x, int y, int w, int fill, int light, int dark, int colour, const char* s)
{
    const int px = 8 * (x - 1);
    const int py = 20 * (y - 1);
    KGI g;
    // 18 high plus the outer dark line: exactly one text row.
    g.box(px, py, 8 * w, 18, fill, light, dark);
    // The 16-pixel glyphs fill pixel rows 2 to 17, between the light lines at 0 and 1 and the dark
    // ones at 18 and 19.
    g.gsay(KG_FONT_NORMAL, px + 8, py + 2, colour, s);
}

void MesFrm::win(int x, int y, int w, int h, int fill, int light, int dark)
{
    KGI g;
    g.box(8 * (x - 1), 20 * (y - 1), 8 * w, 20 * h - 2, fill, light, dark);
}
