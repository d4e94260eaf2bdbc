/*
 * Switches pages, sets palette entries, draws graphic text and shuts graphics down through the
 * BGI-style library. Text works from stored state: the setters fill position, colour and font, the
 * one-argument gsay applies them, and the longer one sets all four first.
 */
#include "gfx/kgi.h"

#include "gfx/graphics.h"
#include "gfx/tview.h"
#include "input/pc98.h"


void KGI::screen_0()
{
    setactivepage(0);
    setvisualpage(0);
}

void KGI::screen_1()
{
    setactivepage(1);
    setvisualpage(1);
}

void KGI::screen_2()
{
    setactivepage(1);
    setvisualpage(0);
}

void KGI::gpal(int i, int r, int g, int b)
{
    if (i < 0 || i > 15)
        return;
    // The entry is set through the colour number the palette holds for it, not through i itself.
    palettetype pal{};
    getpalette(&pal);
    setrgbpalette(pal.colors[i], r, g, b);
}

void KGI::gpaldark()
{
    for (int i = 0; i < 16; ++i)
        gpal(i, 0, 0, 0);
}

void KGI::ggetx(int x) { kg_x = static_cast<std::int16_t>(x); }
void KGI::ggety(int y) { kg_y = static_cast<std::int16_t>(y); }
void KGI::ggetc(int c) { kg_colour = static_cast<std::int16_t>(c); }
void KGI::ggetfont(int f) { kg_font = static_cast<std::int16_t>(f); }

void KGI::gsay(const char* s)
{
    switch (kg_font) {
    case KG_FONT_NORMAL: settextstyle(DEFAULT_FONT, HORIZ_DIR, 1); break;
    case KG_FONT_DOUBLE: settextstyle(DEFAULT_FONT, HORIZ_DIR, 2); break;
    case KG_FONT_SCRIPT: settextstyle(SCRIPT_FONT, HORIZ_DIR, 4); break;
    // An unlisted font code keeps the text style set last.
    default: break;
    }
    setcolor(kg_colour);
    moveto(kg_x, kg_y);
    outtext(s ? s : "");
}

void KGI::gsay(int f, int x, int y, int c, const char* s)
{
    ggetfont(f);
    ggetx(x);
    ggety(y);
    ggetc(c);
    gsay(s);
}

void KGI::gend()
{
    screen_0();
    cleardevice();
    gpaldark();
    screen_1();
    cleardevice();
    TView tv;
    tv.tcol(7);
    setbkcolor(0);
    clrscr();
    // Closing comes last because the clearing and palette calls above need graphics mode.
    closegraph();
}
