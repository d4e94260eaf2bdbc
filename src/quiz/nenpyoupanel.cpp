/*
 * Paints the question screen and keeps no record of what is on it. p_draw lays down the frame for
 * a mode, then the row methods work out pixel positions from a row number and fill in cells, text
 * and marks. Drawing a cell paints over its whole area, so a cell has to be drawn before its text,
 * and drawing it again is how old content is removed.
 */
#include "quiz/nenpyoupanel.h"

#include <cstring>

#include "gfx/kgi.h"
#include "input/pc98.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

constexpr int kRowTop = 96;
constexpr int kRowStep = 24;
constexpr int kRowHeight = 22;

// Row 0 starts at 96 and row 9 at 312, ending at 334; the step is 2 more than the height, which
// leaves a gap between rows.
int row_y(int i) { return kRowTop + kRowStep * i; }

// Thickens the strokes by drawing the text twice, one pixel apart.
void bold(KGI& g, int x, int y, int colour, const char* s)
{
    g.gsay(KG_FONT_NORMAL, x, y, colour, s);
    g.gsay(KG_FONT_NORMAL, x + 1, y, colour, s);
}

const char* const kTitle = " トキノワタリ帖  [ESC]で途中終了できます"_sj;
const char* const kWrong = " まちがえました。入れ直して下さい。    "_sj;
const char* const kMoveHelp = "↑↓移動ﾘﾀｰﾝ OR ﾏｳｽ移動左ｸﾘｯｸ"_sj;

} // namespace

void NenpyouPanel::p_qpal()
{
    static constexpr int kPal[16][3] = {
        {1, 3, 5},  {0, 0, 1},  {1, 3, 2},   {0, 6, 3},  {12, 12, 14}, {4, 5, 9},
        {7, 7, 10}, {9, 5, 5},  {6, 6, 8},   {1, 2, 6},  {13, 12, 1},  {6, 2, 0},
        {13, 5, 4}, {2, 3, 3},  {10, 5, 4},  {0, 0, 5},
    };
    KGI g;
    for (int i = 0; i < 16; ++i)
        g.gpal(i, kPal[i][0], kPal[i][1], kPal[i][2]);
}

void NenpyouPanel::p_draw(int mode)
{
    switch (mode) {
    case 0: p_nengou(); break;
    case 1: p_jiken(); break;
    case 2: p_itimon(); break;
    default: break;
    }
}

void NenpyouPanel::p_draw_nenpyou()
{
    for (int i = 0; i < 10; ++i) {
        draw_nengou(i);
        draw_jiken(i, 8);
        draw_pointer(i, 8);
    }
}

// The box is painted again on each call, so a new message replaces the old one. write_O relies on
// this to take away the message left by write_X.
void NenpyouPanel::title_box(const char* message)
{
    KGI g;
    g.box(10, 34, 340, 60, 11, 12, 1);
    g.gsay(KG_FONT_NORMAL, 20, 62, 4, message);
}

void NenpyouPanel::p_nengou()
{
    title_box(kTitle);
    KGI g;
    g.box(352, 34, 279, 62, 2, 3, 1);
    bold(g, 364, 42, 10, "テンキーから年号を入力して下さい"_sj);
    g.gsay(KG_FONT_NORMAL, 364, 69, 4, "DEL全取り消し・BS１字取り消し"_sj);
    p_draw_nenpyou();
    // Fill 15 has to stay equal to the erase colour q_unit_nengou passes to ki_get_of_col, or
    // erased digits would remain visible.
    g.box(352, 97, 279, 50, 15, 5, 1);
    g.box(352, 148, 279, 36, 2, 3, 1);
}

void NenpyouPanel::p_jiken()
{
    title_box(kTitle);
    KGI g;
    g.box(352, 34, 279, 60, 2, 3, 1);
    bold(g, 364, 42, 10, "年号にあうことがらを選んで下さい"_sj);
    g.gsay(KG_FONT_NORMAL, 364, 69, 4, kMoveHelp);
    p_draw_nenpyou();
    draw_jiken_table();
}

void NenpyouPanel::p_itimon()
{
    title_box(kTitle);
    KGI g;
    g.box(352, 10, 279, 62, 2, 3, 1);
    bold(g, 364, 18, 10, "語群から解答を選んで下さい"_sj);
    g.gsay(KG_FONT_NORMAL, 364, 45, 4, kMoveHelp);
    p_draw_nenpyou();
    g.box(352, 74, 279, 100, 8, 5, 13);
    draw_itimon();
}

// The three cells of a row join up: the pointer covers x 10 to 22, the year 22 to 70 and the event
// 70 to 350. A new width in one means moving its neighbours.
void NenpyouPanel::cell(int x, int i, int w, int fill, int light, int dark)
{
    p_x = static_cast<std::int16_t>(x);
    p_y = static_cast<std::int16_t>(row_y(i));
    p_w = static_cast<std::int16_t>(w);
    p_h = kRowHeight;
    KGI g;
    g.box(p_x, p_y, p_w, p_h, fill, light, dark);
}

void NenpyouPanel::draw_pointer(int i, int colour) { cell(10, i, 12, colour, 6, 13); }

void NenpyouPanel::draw_nengou(int i) { cell(22, i, 48, 9, 5, 13); }

void NenpyouPanel::draw_bc_nengou(int i) { cell(22, i, 48, 14, 12, 13); }

void NenpyouPanel::write_nengou(int i, const char* year)
{
    // Four-digit years start further left so that 3- and 4-digit years end alike.
    const int x = (std::strlen(year) == 4) ? 29 : 37;
    KGI g;
    bold(g, x, row_y(i) + 3, 4, year);
}

void NenpyouPanel::draw_jiken(int i, int colour) { cell(70, i, 280, colour, 6, 13); }

void NenpyouPanel::write_jiken(int i, const char* event)
{
    KGI g;
    bold(g, 73, row_y(i) + 3, 4, event);
}

void NenpyouPanel::write_O(int i)
{
    const int y = row_y(i);
    KGI g;
    g.box(10, y, 12, 22, 8, 6, 13);
    g.gsay(KG_FONT_NORMAL, 11, y + 3, 12, "O");
    g.gsay(KG_FONT_NORMAL, 12, y + 3, 12, "O");
    title_box(kTitle);
}

void NenpyouPanel::write_X(int i)
{
    const int y = row_y(i);
    KGI g;
    g.box(10, y, 12, 22, 12, 6, 13);
    g.gsay(KG_FONT_NORMAL, 12, y + 3, 13, "X");
    g.gsay(KG_FONT_NORMAL, 13, y + 3, 13, "X");
    title_box(kWrong);
}

// Replaces whatever mark the row has, so a question answered after a miss ends with this one
// instead of the O. The message box is left as it is.
void NenpyouPanel::write_sankaku(int i)
{
    const int y = row_y(i);
    KGI g;
    g.box(10, y, 12, 22, 8, 6, 13);
    g.gsay(KG_FONT_NORMAL, 12, y + 3, 9, "-");
    g.gsay(KG_FONT_NORMAL, 12, y + 4, 9, "-");
}

void NenpyouPanel::draw_jiken_table()
{
    KGI g;
    g.box(352, 96, 279, 240, 15, 5, 13);
}

void NenpyouPanel::write_jiken_table(int r, const char* event)
{
    KGI g;
    // Row 9 puts its text at y 304, inside the table box, which ends at 336.
    bold(g, 367, 124 + 20 * r, 4, event);
}

// Uses the same position as write_jiken_table, so writing the event there again in colour 4 covers
// this version exactly.
void NenpyouPanel::write_jiken_table_clr(int r, const char* event)
{
    KGI g;
    bold(g, 367, 124 + 20 * r, 8, event);
}

void NenpyouPanel::inf_box(int y, int mitudo, const char* era)
{
    KGI g;
    g.box(352, y, 279, 36, 2, 3, 1);
    g.gsay(KG_FONT_NORMAL, 500, y + 8, 10, "重要度"_sj);
    g.gsay(KG_FONT_NORMAL, 380, y + 8, 4, era);
    // Level 0 gets two stars and level 1 gets one; for other values the place stays blank, as the
    // box has just been repainted.
    if (mitudo == 0)
        g.gsay(KG_FONT_NORMAL, 560, y + 8, 10, "★★  "_sj);
    else if (mitudo == 1)
        g.gsay(KG_FONT_NORMAL, 560, y + 8, 10, "★    "_sj);
}

void NenpyouPanel::write_nengou_inf(int mitudo, const char* era) { inf_box(148, mitudo, era); }

void NenpyouPanel::write_itimon_inf(int mitudo, const char* era) { inf_box(308, mitudo, era); }

void NenpyouPanel::write_itimon(const char* ques)
{
    // The text window limits clrscr to the question area and makes gotoxy count from its corner.
    // Setting it back to the full 80 by 20 at the end keeps later text output from landing in this
    // area.
    window(47, 5, 74, 9);
    clrscr();
    textcolor(7);
    gotoxy(1, 1);
    cputs(ques);
    window(1, 1, 80, 20);
}

void NenpyouPanel::draw_itimon()
{
    KGI g;
    g.box(352, 176, 279, 138, 8, 5, 13);
    // The box above reaches down to y 314 and this one starts at 308, so it must be drawn second
    // to keep its top edge.
    g.box(352, 308, 279, 36, 2, 3, 1);
}
