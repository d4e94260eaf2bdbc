/*
 * Draws the main menu screen and reads the choice among its eight buttons. draw paints the frame
 * and the button shapes, logo adds the title with the boxes for the current conditions, and
 * menuinf fills those boxes. top then writes the button labels and waits for a choice. The lesson
 * list and the year map are drawn cell by cell from an index the caller gives.
 */
#include "screens/nenpyoumenu.h"

#include <array>

#include "gfx/graphics.h"
#include "gfx/kgi.h"
#include "gfx/mes.h"
#include "input/pc98.h"
#include "input/playsound.h"
#include "input/scan.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

struct Rgb {
    int r, g, b;
};

// The position in this table is the colour number passed to the drawing calls, so changing an
// entry recolours whatever uses that number.
constexpr std::array<Rgb, 16> kMenuPalette{{
    {5, 5, 5}, {0, 0, 1}, {1, 9, 1}, {3, 12, 4}, {12, 12, 14}, {4, 5, 9}, {9, 7, 9}, {12, 8, 7},
    {3, 5, 8}, {1, 3, 7}, {12, 7, 3}, {10, 3, 2}, {13, 5, 4}, {1, 1, 0}, {9, 3, 1}, {5, 5, 6},
}};

struct Button {
    const char* label;
    int fill;
    int highlight;
};

// The order matters: entry i is drawn at y = 20 + 40 i, and choosing it makes top return i. Moving
// an entry changes what callers receive.
constexpr std::array<Button, 8> kButtons{{
    {" 進   行  "_sj, 2, 3},
    {" 終   了  "_sj, 11, 12},
    {" 時代は？ "_sj, 9, 5},
    {" 場所は？ "_sj, 9, 5},
    {" 重 要 度 "_sj, 9, 5},
    {" 問題ﾓｰﾄﾞ  "_sj, 9, 5},
    {" 問題の型 "_sj, 9, 5},
    {" 記録消す"_sj, 9, 5},
}};

struct LegendRow {
    int y, fill, light;
    const char* label;
};

constexpr std::array<LegendRow, 4> kLegend{{
    {290, 6, 4, " 未 答"_sj},
    {310, 11, 12, " 合 格"_sj},
    {330, 10, 4, "あと一歩"_sj},
    {350, 9, 5, " 残 念 "_sj},
}};

constexpr const char* kBlankHelp = "                                       ";   // 39 blanks

constexpr std::array<const char*, 3> kTypeLabels{" 年  号"_sj, "並べかえ"_sj, "１問１答"_sj};
constexpr std::array<const char*, 4> kRegionLabels{"ヨーロッパ"_sj, "西アジア"_sj, "東アジア"_sj, "世　　界"_sj};
constexpr std::array<const char*, 3> kImportanceLabels{" 基　 本 "_sj, " 発   展 "_sj, "基本･発展"_sj};
constexpr std::array<const char*, 2> kModeLabels{"試験"_sj, "練習"_sj};

// A field is cleared by drawing every one of its labels in the field's fill colour, then
// shows the label of `value` when there is one.
template <std::size_t N>
void field(KGI& k, int x, const std::array<const char*, N>& labels, int value)
{
    // Colour 15 is the fill of the boxes drawn by logo, so that must have run first and the two
    // colours must stay equal.
    for (const char* label : labels)
        k.gsay(KG_FONT_NORMAL, x, 25, 15, label);
    // A value with no label, such as 4 for the region, leaves the field blank.
    if (value >= 0 && value < static_cast<int>(N))
        k.gsay(KG_FONT_NORMAL, x, 25, 4, labels[static_cast<std::size_t>(value)]);
}

} // namespace

void NenpyouMenu::menu_pal()
{
    KGI k;
    for (int i = 0; i < 16; ++i)
        k.gpal(i, kMenuPalette[i].r, kMenuPalette[i].g, kMenuPalette[i].b);
}

void NenpyouMenu::draw()
{
    clrscr();
    KGI k;
    k.gakubuti(5, 5, 630, 390, 5, 13, 8, 15, 15);
    for (int i = 0; i < 8; ++i) {
        const int x = 540;
        const int y = 20 + 40 * i;
        k.shadow(x, y, 80, 16, 10, 13);
        k.rbox(x, y, 80, 16, 5, 1, kButtons[i].fill);
        k.rboxhilight(x, y, 80, 16, 5, kButtons[i].highlight);
        k.rboxdarkpart(x, y, 80, 16, 5, 1);
    }
    MesWin().lin(24, 19, 41, 6, 15, 7, kBlankHelp);
    for (const LegendRow& row : kLegend) {
        k.box(20, row.y, 70, 18, row.fill, row.light, 13);
        k.gsay(KG_FONT_NORMAL, 22, row.y + 1, 4, row.label);
    }
}

void NenpyouMenu::logo()
{
    KGI k;
    k.box(20, 10, 490, 40, 9, 5, 13);
    k.gsay(KG_FONT_NORMAL, 38, 25, 10, "トキノワタリ帖"_sj);
    k.gsay(KG_FONT_NORMAL, 39, 25, 10, "トキノワタリ帖"_sj);
    // These four boxes sit on the wide title box and so have to be drawn after it. Their x
    // positions go with the text positions in menuinf, for example 180 with 188.
    k.box(180, 22, 86, 24, 15, 5, 13);
    k.box(268, 22, 90, 24, 15, 5, 13);
    k.box(360, 22, 80, 24, 15, 5, 13);
    k.box(442, 22, 40, 24, 15, 5, 13);
    k.sbox(555, 335, 70, 50, 13, 0, 1);
    k.gsay(KG_FONT_SCRIPT, 560, 340, 10, "Vintu");
}

void NenpyouMenu::menuinf(int mode, int type, int region, int importance)
{
    KGI k;
    field(k, 188, kTypeLabels, type);
    field(k, 274, kRegionLabels, region);
    field(k, 362, kImportanceLabels, importance);
    // Mode 1 picks the first label and other values pick the second, so this field is not left
    // blank as the others can be.
    field(k, 446, kModeLabels, mode == 1 ? 0 : 1);
}

void NenpyouMenu::clr()
{
    setfillstyle(SOLID_FILL, 8);
    // Covers the year map: its cells start at x 104, and a sixteenth column would end at 534, the
    // right edge used here.
    bar(104, 59, 534, 359);
}

void NenpyouMenu::nengo_view(int p, int fill, int light)
{
    // Cells run down a column of 20 and then move right: p = 45 is column 2, row 5, at x 158, y
    // 130.
    KGI().box(104 + 27 * (p / 20), 60 + 14 * (p % 20), 25, 12, fill, light, 13);
}

void NenpyouMenu::lesinf(int colour, int i, const char* name)
{
    // Eleven names to a column: i = 13 is column 1, row 2, at x 56, y 100. A third column would
    // reach x 136 and run into the year map, which starts at 104, so 22 names fit.
    const int x = 16 + 40 * (i / 11);
    const int y = 60 + 20 * (i % 11);
    KGI k;
    k.box(x, y, 40, 18, colour, 7, 13);
    k.gsay(KG_FONT_NORMAL, x + 2, y + 1, 4, name);
}

int NenpyouMenu::top(int mouse)
{
    // Origin and step repeat the numbers used in draw; change both together or the labels leave
    // their buttons.
    p_x = 540;
    p_y = 20;
    p_step = 40;
    p_col = 4;
    for (int i = 0; i < 8; ++i)
        msay_y(i, kButtons[i].label);
    Scan s;
    s.getismouse(mouse);
    s.gettagcol(13);
    s.getmestype(3);
    s.set(67, 2, 0, 2, 0, 20, 8, SB_MM);
    const int r = s.kscan(0);
    const int c = s.saycmd();
    // A non-zero command takes the place of the row, so the row number comes back only when saycmd
    // gives 0.
    return c != 0 ? c : r;
}

void NenpyouMenu::lesmenu_on()
{
    PlaySound().alarm(ALARM_RIGHT);
    MesWin().lin(24, 19, 41, 4, 11, 7, "ｽﾍﾟｰｽ選択,HCLR全選択,DEL全解除,ﾘﾀｰﾝ確定"_sj);
}

void NenpyouMenu::lesmenu_of()
{
    PlaySound().alarm(ALARM_WRONG);
    // Same place and width as the help text of lesmenu_on, so the blanks wipe it out.
    MesWin().lin(24, 19, 41, 4, 13, 7, kBlankHelp);
}
