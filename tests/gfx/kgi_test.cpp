/*
 * Drives KGI and Panel and reads back what they leave in the machine: two graphics pages, a
 * palette of sixteen entries, the text cells and the cursor. Each test makes its Screen before the
 * object under test, draws through that object, then looks at single pixels, at the bounds of one
 * colour or at cells. Since bounds are found by colour, tests that compare two drawings in one
 * colour clear the page between them. KGI and Panel keep their settings in public fields, which
 * tests set or read directly.
 */
#include "gfx/kgi.h"
#include "gfx/panel.h"

#include "support/screen.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using ktdtest::Screen;

TEST(KgiPagesTest, PreparedPageShowsOnlyWhenSwitched)
{
    Screen s;
    KGI g;
    // From here page 0 stays in view while drawing goes to page 1, so the box must turn up in page
    // 1 and leave the same spot on page 0 at 0.
    g.screen_2();
    EXPECT_EQ(s.m().visual_page, 0);
    EXPECT_EQ(s.m().active_page, 1);
    g.box(10, 10, 20, 20, 3, 15, 8);
    EXPECT_EQ(s.px(15, 15, 1), 3);
    EXPECT_EQ(s.px(15, 15, 0), 0);
    // Both pages become 1: the prepared picture is in view and further drawing lands on it
    // directly.
    g.screen_1();
    EXPECT_EQ(s.m().visual_page, 1);
    EXPECT_EQ(s.m().active_page, 1);
    g.screen_0();
    EXPECT_EQ(s.m().visual_page, 0);
    EXPECT_EQ(s.m().active_page, 0);
}

TEST(KgiPaletteTest, GpalSetsOneEntryAndGpaldarkAll)
{
    Screen s;
    KGI g;
    for (int i = 0; i < 16; ++i)
        g.gpal(i, i, 15 - i, 7);
    EXPECT_EQ(s.m().palette[3].r, 3);
    EXPECT_EQ(s.m().palette[3].g, 12);
    EXPECT_EQ(s.m().palette[3].b, 7);
    EXPECT_EQ(s.m().palette[15].r, 15);
    g.gpaldark();
    for (const auto& e : s.m().palette) {
        EXPECT_EQ(e.r, 0);
        EXPECT_EQ(e.g, 0);
        EXPECT_EQ(e.b, 0);
    }
}

TEST(KgiTextTest, DoubleSizeDrawsTwiceAsLargeFromTheSameCorner)
{
    Screen s;
    KGI g;
    g.gsay(0, 100, 100, 5, "A");
    const auto small = s.bounds(5);
    // Without this the second bounds would also take in the small letter's pixels.
    cleardevice();
    g.gsay(1, 100, 100, 5, "A");
    const auto big = s.bounds(5);
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(big.empty());
    EXPECT_GE(small.x0, 100);
    EXPECT_LE(small.x1, 107);
    EXPECT_LE(small.y1, 115);
    // The blank margin inside the glyph cell doubles along with the strokes: ink starting 1 pixel
    // in at single size must start 2 pixels in at double size.
    EXPECT_EQ(big.x0 - 100, 2 * (small.x0 - 100));
    EXPECT_EQ(big.y0 - 100, 2 * (small.y0 - 100));
    EXPECT_EQ(big.x1 - big.x0 + 1, 2 * (small.x1 - small.x0 + 1));
    EXPECT_EQ(big.y1 - big.y0 + 1, 2 * (small.y1 - small.y0 + 1));
    // The call that takes font and colour as arguments also leaves them in the fields.
    EXPECT_EQ(g.kg_font, 1);
    EXPECT_EQ(g.kg_colour, 5);
}

TEST(KgiTextTest, DoubleByteTextIsSixteenPixelsPerCharacter)
{
    Screen s;
    KGI g;
    g.ggetfont(0);
    g.ggetx(200);
    g.ggety(50);
    g.ggetc(4);
    g.gsay("試験試験"_sj);   // 8 bytes: 64 pixels
    const auto b = s.bounds(4);
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.x0, 200);
    EXPECT_LE(b.x1, 263);
    // Characters start at 200, 216, 232 and 248, so ink beyond 247 shows that the fourth one was
    // drawn.
    EXPECT_GT(b.x1, 247);
    EXPECT_GE(b.y0, 50);
    EXPECT_LE(b.y1, 65);
}

TEST(KgiTextTest, ScriptStyleFitsTheFarewellDialog)
{
    Screen s;
    KGI g;
    g.gsay(7, 120, 150, 3, "  See You Again");
    const auto b = s.bounds(3);
    ASSERT_FALSE(b.empty());
    EXPECT_LT(b.x1 - 120, 400);
    EXPECT_GE(b.y1 - b.y0, 15);
    EXPECT_LE(b.y1 - b.y0, 45);
}

TEST(KgiEndTest, ClearsBothPagesDarkensThePaletteAndEmptiesTheText)
{
    Screen s;
    KGI g;
    // A full white palette makes the darkening by gend visible in all sixteen entries.
    for (int i = 0; i < 16; ++i)
        g.gpal(i, 15, 15, 15);
    g.screen_0();
    g.box(10, 10, 100, 100, 3, 15, 8);
    g.screen_2();
    g.box(10, 10, 100, 100, 4, 15, 8);
    // The text is left with a reverse attribute switched on, so the check after gend can tell
    // whether it was reset.
    con_out() << "\x1b[41mred";
    g.gend();
    EXPECT_EQ(s.bounds(3).empty() && s.bounds(4).empty(), true);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < machine::kWidth * machine::kHeight; ++i)
            ASSERT_EQ(s.m().page(p)[i], 0) << "page " << p;
    for (const auto& e : s.m().palette)
        EXPECT_EQ(e.r + e.g + e.b, 0);
    EXPECT_EQ(s.m().visual_page, 1);
    EXPECT_EQ(s.m().text_dump_utf8().find_first_not_of("\n"), std::string::npos);
    con_out() << "a";   // the console is back at its normal attribute
    // Writing moved the cursor one cell on, so the letter is in the column before it.
    const auto& c = s.cell(wherex() - 1, wherey());
    EXPECT_EQ(c.byte, 'a');
    EXPECT_EQ(c.attr.colour, 7);
    EXPECT_FALSE(c.attr.reverse);
}

TEST(PanelTest, StartsWithItsDefaults)
{
    Screen s;
    Panel p;
    EXPECT_EQ(p.p_x, 10);
    EXPECT_EQ(p.p_y, 5);
    EXPECT_EQ(p.p_w, 48);
    EXPECT_EQ(p.p_step, 0);
    EXPECT_EQ(p.p_col, 8);
    EXPECT_EQ(p.p_w1, 16);
    EXPECT_EQ(p.p_mouse, 0);
    p.getispmouse(1);
    EXPECT_EQ(p.p_mouse, 1);
}

TEST(PanelTest, MsayYStepsLinesByPStep)
{
    Screen s;
    Panel p;
    p.p_x = 540;
    p.p_y = 20;
    p.p_col = 4;
    p.msay_y(0, "A");
    const auto first = s.bounds(4);
    p.msay_y(3, "A");   // p_step 0: on top of the first
    EXPECT_EQ(s.bounds(4).y1, first.y1);
    cleardevice();
    p.p_step = 40;
    p.msay_y(2, "A");
    const auto third = s.bounds(4);
    EXPECT_EQ(third.y0, first.y0 + 80);
    EXPECT_EQ(third.x0, first.x0);
}

TEST(PanelTest, CinboxLeavesTheCursorOnTheFieldInTheNormalAttribute)
{
    Screen s;
    s.fill_row(7);
    Panel p;
    {
        // The first call checks the raw bytes; the one after the capture is checked on the screen.
        ktdtest::ConsoleCapture cap;
        p.cinbox(2);
        EXPECT_EQ(cap.str(), "\x1b[41m\x1b[5;35m→\x1b[40m__________\x1b[m"_sj);
    }
    p.cinbox(2);
    // The field starts at column p_x = 10 on row p_y + 2 = 7. Its ten underscores fill columns 10
    // to 19, so the X filler must survive at 9 and 20.
    EXPECT_EQ(s.cells(10, 7, 10), "__________");
    EXPECT_EQ(s.ch(9, 7), 'X');
    EXPECT_EQ(s.ch(20, 7), 'X');
    EXPECT_EQ(wherex(), 10);
    EXPECT_EQ(wherey(), 7);
    con_out() << "k";
    EXPECT_EQ(s.ch(10, 7), 'k');
    EXPECT_EQ(s.cell(10, 7).attr.colour, 7);
    EXPECT_FALSE(s.cell(10, 7).attr.reverse);
    EXPECT_FALSE(s.cell(10, 7).attr.blink);
}

} // namespace
