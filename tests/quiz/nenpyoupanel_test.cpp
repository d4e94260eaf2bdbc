// The question screen's frames and cells at their pixel positions and colours.
#include <string>
#include <vector>

#include "gfx/kgi.h"
#include "quiz/nenpyoupanel.h"
#include "support/quiz_world.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using ktdtest::QuizWorld;

int row_top(int i) { return 96 + 24 * i; }

// The page drawn on, as palette indices.
std::vector<std::uint8_t> snapshot(QuizWorld& w)
{
    const std::uint8_t* p = w.m().page(w.m().active_page);
    return {p, p + machine::kWidth * machine::kHeight};
}

void clear_page() { cleardevice(); }

// Draws `draw` on a clear page, then `reference` (the expected strokes) on a clear page,
// and compares the two.
template <class Draw, class Ref>
void expect_same_as(QuizWorld& w, Draw draw, Ref reference)
{
    clear_page();
    draw();
    const auto got = snapshot(w);
    clear_page();
    reference();
    EXPECT_TRUE(got == snapshot(w));
}

void bold_ref(int x, int y, int c, const char* s)
{
    KGI g;
    g.gsay(KG_FONT_NORMAL, x, y, c, s);
    g.gsay(KG_FONT_NORMAL, x + 1, y, c, s);
}

class QuestionScreen : public ::testing::Test {
protected:
    void SetUp() override { w.start(""); }
    QuizWorld w;
};

TEST_F(QuestionScreen, QuestionPaletteEntries)
{
    NenpyouPanel p;
    p.p_qpal();
    for (int i = 0; i < 16; ++i) {
        const auto& c = w.m().palette[i];
        EXPECT_EQ(ktdtest::rgb(c.r, c.g, c.b), ktdtest::qpal(i)) << i;
    }
}

TEST_F(QuestionScreen, ModeOutsideTheThreeDrawsNothing)
{
    NenpyouPanel p;
    for (int mode : {-1, 3, 7}) {
        clear_page();
        p.p_draw(mode);
        EXPECT_EQ(w.count(0, 0, 0, 639, 399), 640 * 400) << mode;
    }
}

TEST_F(QuestionScreen, EmptyTableRowsAndTheirCells)
{
    NenpyouPanel p;
    clear_page();
    p.p_draw_nenpyou();
    for (int i = 0; i < 10; ++i) {
        const int y = row_top(i);
        EXPECT_EQ(w.count(8, 12, y + 2, 21, y + 21), 10 * 20) << i;    // pointer fill
        EXPECT_EQ(w.count(9, 24, y + 2, 69, y + 21), 46 * 20) << i;    // year cell fill
        EXPECT_EQ(w.count(8, 72, y + 2, 349, y + 21), 278 * 20) << i;  // event cell fill
        EXPECT_EQ(w.px(10, y), 6);    // light edges
        EXPECT_EQ(w.px(22 + 1, y + 10), 13);   // pointer's dark edge over the year cell's
        EXPECT_EQ(w.px(350, y + 10), 13);
        EXPECT_EQ(w.px(351, y + 10), 13);
        EXPECT_EQ(w.px(200, y + 22), 13);
    }
    EXPECT_EQ(w.px(200, row_top(0) - 1), 0);    // nothing above the first row
    EXPECT_EQ(w.px(200, row_top(10)), 0);       // nor below the last
}

TEST_F(QuestionScreen, YearTextStartsAt29ForFourBytesAnd37Otherwise)
{
    NenpyouPanel p;
    const struct {
        int row;
        const char* year;
        int x;
    } cases[] = {{0, "1234", 29}, {9, "1234", 29}, {2, "794", 37}, {3, "12", 37},
                 {4, "7", 37},    {5, "12345", 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        expect_same_as(w, [&] { p.write_nengou(c.row, c.year); },
                       [&] { bold_ref(c.x, row_top(c.row) + 3, 4, c.year); });
    }
}

TEST_F(QuestionScreen, EventTextsInTheTableAndTheEventTable)
{
    NenpyouPanel p;
    expect_same_as(w, [&] { p.write_jiken(7, "事件"_sj); },
                   [&] { bold_ref(73, row_top(7) + 3, 4, "事件"_sj); });
    expect_same_as(w, [&] { p.write_jiken_table(3, "事件"_sj); },
                   [&] { bold_ref(367, 124 + 60, 4, "事件"_sj); });
    expect_same_as(w, [&] { p.write_jiken_table_clr(9, "事件"_sj); },
                   [&] { bold_ref(367, 124 + 180, 8, "事件"_sj); });
}

TEST_F(QuestionScreen, MarksAndTheTitleMessages)
{
    NenpyouPanel p;
    const int y = row_top(4);
    const auto title = [](const char* s) {
        KGI g;
        g.box(10, 34, 340, 60, 11, 12, 1);
        g.gsay(KG_FONT_NORMAL, 20, 62, 4, s);
    };
    expect_same_as(w, [&] { p.write_O(4); }, [&] {
        KGI g;
        g.box(10, y, 12, 22, 8, 6, 13);
        g.gsay(KG_FONT_NORMAL, 11, y + 3, 12, "O");
        g.gsay(KG_FONT_NORMAL, 12, y + 3, 12, "O");
        title(" トキノワタリ帖  [ESC]で途中終了できます"_sj);
    });
    expect_same_as(w, [&] { p.write_X(4); }, [&] {
        KGI g;
        g.box(10, y, 12, 22, 12, 6, 13);
        g.gsay(KG_FONT_NORMAL, 12, y + 3, 13, "X");
        g.gsay(KG_FONT_NORMAL, 13, y + 3, 13, "X");
        title(" まちがえました。入れ直して下さい。    "_sj);
    });
    expect_same_as(w, [&] { p.write_sankaku(4); }, [&] {
        KGI g;
        g.box(10, y, 12, 22, 8, 6, 13);
        g.gsay(KG_FONT_NORMAL, 12, y + 3, 9, "-");
        g.gsay(KG_FONT_NORMAL, 12, y + 4, 9, "-");
    });
    // The marks stay within the pointer cell.
    clear_page();
    p.write_X(4);
    EXPECT_EQ(w.count(13, 0, 0, 9, 399) + w.count(13, 24, y, 639, 399), 0);
}

TEST_F(QuestionScreen, InfoBoxStarsByImportance)
{
    NenpyouPanel p;
    const auto ref = [](int y, const char* stars) {
        KGI g;
        g.box(352, y, 279, 36, 2, 3, 1);
        g.gsay(KG_FONT_NORMAL, 500, y + 8, 10, "重要度"_sj);
        g.gsay(KG_FONT_NORMAL, 380, y + 8, 4, "中世"_sj);
        if (stars)
            g.gsay(KG_FONT_NORMAL, 560, y + 8, 10, stars);
    };
    expect_same_as(w, [&] { p.write_nengou_inf(0, "中世"_sj); }, [&] { ref(148, "★★  "_sj); });
    expect_same_as(w, [&] { p.write_nengou_inf(1, "中世"_sj); }, [&] { ref(148, "★    "_sj); });
    expect_same_as(w, [&] { p.write_itimon_inf(2, "中世"_sj); }, [&] { ref(308, nullptr); });
    expect_same_as(w, [&] { p.write_itimon_inf(-1, "中世"_sj); }, [&] { ref(308, nullptr); });
    clear_page();
    p.write_itimon_inf(2, "中世"_sj);
    EXPECT_EQ(w.count(10, 560, 316, 630, 340), 0);   // no stars
    EXPECT_GT(w.count(10, 500, 316, 547, 332), 0);   // "重要度" still there
}

TEST_F(QuestionScreen, FramesOfTheThreeModes)
{
    NenpyouPanel p;
    // Year entry: title box, instruction box, table, entry box (fill 15), info box.
    clear_page();
    p.p_draw(0);
    EXPECT_EQ(w.px(200, 40), 11);                  // title box fill
    EXPECT_GT(w.count(4, 20, 62, 349, 78), 0);     // its title line
    EXPECT_EQ(w.px(600, 90), 2);                   // instruction box fill
    EXPECT_GT(w.count(10, 364, 42, 630, 58), 0);   // instruction in colour 10
    EXPECT_EQ(w.count(15, 354, 99, 629, 145), 276 * 47);   // empty entry box
    EXPECT_EQ(w.count(2, 354, 150, 629, 183), 276 * 34);   // empty info box
    EXPECT_EQ(w.count(8, 12, 98, 21, 117), 200);   // table row 0
    EXPECT_EQ(w.px(5, 5), 0);

    // Ordering: the event table box under the instruction box.
    clear_page();
    p.p_draw(1);
    EXPECT_EQ(w.count(15, 354, 98, 630, 335), 277 * 238);
    EXPECT_EQ(w.px(352, 96), 5);
    EXPECT_EQ(w.px(632, 200), 13);
    EXPECT_EQ(w.px(600, 90), 2);

    // One answer: the instruction box at the top, the question box, and the candidate
    // box (to y 314) overlapped by the info box drawn last (from y 308).
    clear_page();
    p.p_draw(2);
    EXPECT_EQ(w.px(600, 12), 2);     // instruction box
    EXPECT_GT(w.count(10, 364, 18, 630, 34), 0);
    EXPECT_EQ(w.count(8, 354, 76, 629, 173), 276 * 98);   // question box fill
    EXPECT_EQ(w.count(8, 354, 178, 629, 305), 276 * 128); // candidate box above the overlap
    EXPECT_EQ(w.px(500, 308), 3);    // the info box's light edge over the candidate box
    EXPECT_EQ(w.px(500, 309), 3);
    EXPECT_EQ(w.count(2, 354, 310, 629, 343), 276 * 34);  // info box fill, on top
    EXPECT_EQ(w.px(500, 344), 1);    // its dark bottom edge
    EXPECT_EQ(w.px(500, 346), 0);
}

TEST_F(QuestionScreen, QuestionSentenceGoesToTheTextWindow)
{
    // Something on the text screen outside the window must stay.
    gotoxy(46, 5);
    cputs("#");
    gotoxy(75, 6);
    cputs("#");
    NenpyouPanel p;
    const std::string ques = std::string(27, 'a') + "漢字"_sj;   // the kanji would straddle column 74
    p.write_itimon(ques.c_str());
    const auto cell = [&](int col, int row) { return static_cast<char>(w.m().cell(col - 1, row - 1).byte); };
    EXPECT_EQ(cell(46, 5), '#');
    EXPECT_EQ(cell(47, 5), 'a');
    EXPECT_EQ(cell(73, 5), 'a');
    EXPECT_EQ(cell(74, 5), ' ');
    EXPECT_EQ(std::string({cell(47, 6), cell(48, 6)}), std::string("漢"_sj));
    EXPECT_EQ(cell(75, 6), '#');
    // A second sentence replaces the first; the window is back to the whole screen.
    p.write_itimon("b");
    EXPECT_EQ(cell(47, 5), 'b');
    EXPECT_EQ(cell(48, 5), ' ');
    EXPECT_EQ(cell(47, 6), ' ');
    gotoxy(80, 20);
    EXPECT_EQ(wherex(), 80);
    EXPECT_EQ(wherey(), 20);
}

TEST_F(QuestionScreen, CandidateAndInfoBoxesAreClearedTogether)
{
    NenpyouPanel p;
    KGI g;
    g.gsay(KG_FONT_NORMAL, 370, 200, 4, "候補"_sj);
    g.gsay(KG_FONT_NORMAL, 380, 316, 4, "古代"_sj);
    p.draw_itimon();
    EXPECT_EQ(w.count(4, 352, 176, 633, 346), 0);
    EXPECT_EQ(w.px(500, 200), 8);
    EXPECT_EQ(w.px(500, 320), 2);
}

} // namespace
