/*
 * Holds the panels' shared layout values and uses them in two ways: as pixels for graphic text
 * through KGI, and as text cells for the input box through TView.
 */
#include "gfx/panel.h"

#include "gfx/kgi.h"
#include "gfx/tview.h"
#include "input/pc98.h"


#include "text/sjis_literal.h"

using namespace sjis_literals;

Panel::Panel()
    : p_x(10), p_y(5), p_w(48), p_h(0), p_step(0), p_col(8), p_w1(16), p_mouse(0)
{
}

void Panel::msay_y(int line, const char* s)
{
    KGI g;
    g.ggetfont(KG_FONT_NORMAL);
    g.ggetx(p_x);
    g.ggetc(p_col);
    g.ggety(p_y + p_step * line);
    g.gsay(s);
}

void Panel::cinbox(int line)
{
    const int r = p_y + line;
    TView t;
    gotoxy(p_x, r);
    t.tcol(11);
    machine::ConsoleOut& out = con_out();
    out << "\x1b[5;35m" << "→"_sj;
    out.flush();
    t.tgetc(10);
    t.tgetw(10);
    t.tsay(p_x, r, "__________");
    // tsay leaves the cursor behind the tenth underscore, so it is moved back for typing.
    gotoxy(p_x, r);
    t.tcol(7);
}

void Panel::getispmouse(int f) { p_mouse = static_cast<std::int16_t>(f); }
