/*
 * Draws the screens for choosing or naming a record set and for entering a player's name. The list
 * rows and the menu share the panel origin and the three column widths, so the rows of recinf fit
 * between the heading and the two fixed rows of recmenu when both get matching counts.
 */
#include "quiz/menufiles.h"

#include "gfx/graphics.h"
#include "gfx/kgi.h"
#include "gfx/mes.h"
#include "input/scan.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

void clear_screen()
{
    setfillstyle(SOLID_FILL, 0);
    floodfill(1, 1, 0);
    cleardevice();
}

} // namespace

MenuFiles::MenuFiles() : mf_w2(24), mf_w3(10)
{
    p_x = 10;
    p_y = 5;
    p_w1 = 16;
}

void MenuFiles::recinf(int i, const char* t1, const char* t2, const char* t3)
{
    MesFrm m;
    // The heading takes row p_y, so with p_y at 5 list entry 0 lands on row 6.
    const int row = p_y + 1 + i;
    m.lin(p_x, row, p_w1, 9, 5, 13, 4, t1);
    m.lin(p_x + p_w1, row, mf_w2, 9, 5, 13, 4, t3);
    m.lin(p_x + p_w1 + mf_w2, row, mf_w3, 9, 5, 13, 4, t2);
}

int MenuFiles::recmenu(int k)
{
    MesFrm m;
    const int width = p_w1 + mf_w2 + mf_w3;
    m.lin(p_x, p_y, width, 14, 12, 13, 4, "  成績ﾌｧｲﾙを選んでください"_sj);
    m.lin(p_x, p_y + 1 + k, width, 14, 12, 13, 4, "  新しいレコードファイルを作る"_sj);
    m.lin(p_x, p_y + 2 + k, width, 14, 12, 13, 4, "  選択を中止して終了する。"_sj);
    // One cell goes beside each selectable row, the k sets plus the two fixed ones: k = 3 gives
    // five cells, on rows 6 to 10.
    for (int j = 0; j < k + 2; ++j) m.lin(p_x - 1, p_y + 1 + j, 1, 8, 6, 13, 6, "");

    FScan scan;
    scan.set(p_x - 2, p_y + 1, 0, 1, 0, 20, k + 2, SB_MF);
    const int chosen = scan.kscan(0);
    clear_screen();
    return chosen;
}

void MenuFiles::get_recname(const char* t1, const char* t2)
{
    clear_screen();
    MesFrm m;
    m.lin(p_x, p_y, p_w1, 14, 12, 13, 4, t1);
    m.lin(p_x + p_w1, p_y, mf_w2, 14, 12, 13, 4, t2);
    m.win(10, 7, 40, 6, 9, 5, 13);
    KGI kg;
    kg.gsay(0, 80, 140, 4, "  成績ファイル名を入力してください"_sj);
    kg.gsay(0, 80, 160, 4, "  半角３字以内。拡張子はいらない  "_sj);
    kg.gsay(0, 80, 180, 4, "  訂正はＢＳキーで消し再入力      "_sj);
    kg.gsay(0, 80, 200, 4, "  リターンキーを押すと確定        "_sj);
    cinbox(9);
}

void MenuFiles::get_playername()
{
    MesFrm m;
    m.win(10, 7, 40, 6, 9, 5, 13);
    KGI kg;
    kg.gsay(0, 80, 140, 4, " あなたの名前を入力してください   "_sj);
    kg.gsay(0, 80, 160, 4, " 半角１０字以内文字種類は問わない "_sj);
    cinbox(10);
}
