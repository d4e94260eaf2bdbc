/*
 * Pins down the exact pixels of the boxes, shadows, frames and rounded boxes of KGI, and of the
 * text windows MesWin and MesFrm. A test that must prove something is left alone first paints the
 * area in another colour or fills the text row with X, then draws and samples points on both sides
 * of each border of interest. Text positions count from 1 in cells of 8 by 20 pixels, which is how
 * the pixel figures for the text windows are worked out. The pen helpers also draw a line of their
 * own, to see whether a call left the thick pen switched on.
 */
#include "gfx/kgi.h"
#include "gfx/mes.h"

#include "support/screen.h"

namespace {

using ktdtest::Screen;

struct Pixel {
    int x, y, colour;
};

void expect_pixels(Screen& s, std::initializer_list<Pixel> want)
{
    for (const Pixel& p : want)
        EXPECT_EQ(s.px(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
}

TEST(BoxTest, BevelWithoutFillKeepsInsideAndDarkEdgesLieOutside)
{
    Screen s;
    s.paint(0, 0, 60, 60, 5);
    KGI g;
    // Fill 0 means no fill here. The right edge takes x 10 + 20 = 30 and 31, the bottom edge y 10
    // + 10 = 20 and 21, so both dark edges lie beyond the given size.
    g.box(10, 10, 20, 10, 0, 15, 8);
    expect_pixels(s, {
        {20, 10, 15}, {20, 11, 15}, {10, 15, 15}, {11, 15, 15},   // light top and left
        {30, 15, 8}, {31, 15, 8}, {20, 20, 8}, {20, 21, 8},       // dark right and bottom
        {30, 10, 8}, {10, 20, 8}, {31, 10, 8}, {10, 21, 8},       // dark wins the corners
        {20, 15, 5}, {12, 12, 5}, {29, 19, 5},                    // inside untouched
        {31, 21, 5}, {32, 15, 5}, {20, 22, 5}, {9, 15, 5}, {20, 9, 5},
    });
}

TEST(BoxTest, FilledBoxAtOriginReachesOnePixelPastItsSize)
{
    Screen s;
    KGI g;
    g.box(0, 0, 10, 10, 3, 15, 8);
    expect_pixels(s, {{5, 5, 3}, {9, 9, 3}, {0, 5, 15}, {1, 5, 15}, {11, 5, 8}, {5, 11, 8},
                      {11, 11, 0}, {12, 5, 0}, {5, 12, 0}});
    const auto b = s.bounds(8);
    EXPECT_EQ(b.x1, 11);
    EXPECT_EQ(b.y1, 11);
}

TEST(ShadowTest, SboxOfWidthNineHasNoVisibleShadow)
{
    Screen s;
    KGI g;
    // Colour 13 is the one the shadow is drawn in, as the next test shows, so empty bounds mean
    // that no dot of it can be seen.
    g.sbox(100, 100, 9, 9, 3, 15, 8);
    EXPECT_TRUE(s.bounds(13).empty());
}

TEST(ShadowTest, SboxShadowStripsStayWithinTheShadowBar)
{
    Screen s;
    KGI g;
    // The bar starts half the depth in, 200 + 2 and 100 + 2, and ends the full depth past the box,
    // 200 + 40 + 4 = 244 and 100 + 20 + 4 = 124. The box is drawn over it.
    g.sbox(200, 100, 40, 20, 3, 15, 8);   // depth 4: bar from (202, 102) to (244, 124)
    const auto b = s.bounds(13);
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.x0, 202);
    EXPECT_GE(b.y0, 102);
    EXPECT_LE(b.x1, 244);
    EXPECT_LE(b.y1, 124);
    // Dots right of the box and below it, none inside it.
    EXPECT_GT(s.count(13, 242, 102, 244, 124), 0);
    EXPECT_GT(s.count(13, 202, 122, 244, 124), 0);
    EXPECT_EQ(s.count(13, 200, 100, 241, 120), 0);
    // Row 121 is checked apart because the bevel covers it just to x 240. At (241, 121) the dot
    // shows through, the same corner that stays untouched at (31, 21) in the box test.
    EXPECT_EQ(s.count(13, 200, 121, 240, 121), 0);
    EXPECT_GT(s.count(13, 241, 121, 241, 124), 0);   // the bevel leaves its corner open
}

TEST(ShadowTest, InterleaveDotsCoverHalfOfTheBar)
{
    Screen s;
    KGI g;
    // Depth 2 puts the start at 0 + 1 and the end at 30 + 2 = 32 and 14 + 2 = 16. Half of those
    // 512 pixels is 256 dots, and row 0 and column 0 stay empty.
    g.shadow(0, 0, 30, 14, 2, 6);   // bar (1, 1) - (32, 16): 32 x 16 pixels
    EXPECT_EQ(s.count(6, 0, 0, 639, 399), 32 * 16 / 2);
    EXPECT_EQ(s.count(6, 0, 0, 639, 0), 0);
    EXPECT_EQ(s.count(6, 0, 0, 0, 399), 0);
}

TEST(GakubutiTest, WithoutFillTheBandsAreStillFilledAndTheInsideKept)
{
    Screen s;
    s.paint(30, 30, 180, 130, 5);
    KGI g;
    // The inner rectangle is (50, 50) to (150, 110); the outer one lies 5 further out on each
    // side, (45, 45) to (155, 115). Fill 0 leaves the inside alone but not the bands between the
    // two.
    g.gakubuti(50, 50, 100, 60, 5, 13, 0, 15, 8);
    expect_pixels(s, {
        {45, 80, 13}, {100, 45, 13}, {155, 80, 13}, {100, 115, 13},   // outer rectangle
        {50, 80, 13}, {150, 80, 13}, {100, 50, 13}, {100, 110, 13},   // inner rectangle
        {48, 48, 13}, {152, 48, 13}, {48, 112, 13}, {152, 112, 13},   // mitres
        {153, 80, 8}, {151, 60, 8}, {100, 112, 8}, {60, 113, 8},      // shaded bands
        {100, 47, 15}, {140, 46, 15}, {47, 80, 15}, {46, 100, 15},    // lit bands
        {100, 80, 5}, {51, 51, 5}, {149, 109, 5},                     // inside kept
        {44, 80, 5}, {156, 80, 5}, {100, 44, 5}, {100, 116, 5},       // outside kept
    });
}

TEST(GakubutiTest, FillColourFillsTheInside)
{
    Screen s;
    KGI g;
    // The outer rectangle begins at 5 - 5 = 0 and would end at 640 and 400, just off the screen,
    // so its right and bottom lines are not sampled. Light and dark are both 15, so the four bands
    // look alike.
    g.gakubuti(5, 5, 630, 390, 5, 13, 8, 15, 15);   // the main menu's frame
    expect_pixels(s, {{320, 200, 8}, {6, 6, 8}, {0, 200, 13}, {2, 200, 15}, {637, 200, 15},
                      {320, 2, 15}, {320, 397, 15}, {5, 200, 13}, {635, 200, 13}});
}

TEST(RboxTest, RadiusZeroIsAPlainFilledRectangle)
{
    Screen s;
    KGI g;
    g.rbox(20, 20, 30, 20, 0, 4, 6);
    expect_pixels(s, {{20, 30, 4}, {50, 30, 4}, {35, 20, 4}, {35, 40, 4}, {20, 20, 4},
                      {50, 40, 4}, {35, 30, 6}, {21, 21, 6}, {49, 39, 6}, {19, 30, 0},
                      {51, 30, 0}, {35, 41, 0}, {35, 19, 0}});
}

TEST(RboxTest, RoundedBoxEdgesLieRadiusOutsideAndTheFillStaysInside)
{
    Screen s;
    KGI g;
    // The straight edges lie the radius outside the given box: x 100 - 5 = 95 and 140 + 5 = 145, y
    // 95 and 125. The arcs cut the corners, so (95, 95) and (145, 125) stay 0.
    g.rbox(100, 100, 40, 20, 5, 4, 6);
    expect_pixels(s, {{95, 110, 4}, {145, 110, 4}, {120, 95, 4}, {120, 125, 4},
                      {120, 110, 6}, {96, 110, 6}, {94, 110, 0}, {95, 95, 0}, {145, 125, 0}});
    // The fill must stop inside the outline; a leak through a gap in an arc would push these
    // bounds outwards.
    const auto b = s.bounds(6);
    EXPECT_GE(b.x0, 96);
    EXPECT_LE(b.x1, 144);
    EXPECT_GE(b.y0, 96);
    EXPECT_LE(b.y1, 124);
    EXPECT_EQ(s.bounds(4).x0, 95);
    EXPECT_EQ(s.bounds(4).y1, 125);
}

TEST(RboxTest, WithoutFillTheInsideIsKept)
{
    Screen s;
    s.paint(80, 80, 160, 140, 2);
    KGI g;
    g.rbox(100, 100, 40, 20, 5, 4, 0);
    expect_pixels(s, {{120, 110, 2}, {95, 110, 4}});
}

// A 3-pixel pen centred on a vertical line at x and a horizontal one at y.
void expect_thick(Screen& s, int x, int y_on_vertical, int x_on_horizontal, int y, int c)
{
    for (int d = -1; d <= 1; ++d) {
        EXPECT_EQ(s.px(x + d, y_on_vertical), c) << "vertical at x " << x + d;
        EXPECT_EQ(s.px(x_on_horizontal, y + d), c) << "horizontal at y " << y + d;
    }
    EXPECT_NE(s.px(x - 2, y_on_vertical), c);
    EXPECT_NE(s.px(x + 2, y_on_vertical), c);
    EXPECT_NE(s.px(x_on_horizontal, y - 2), c);
    EXPECT_NE(s.px(x_on_horizontal, y + 2), c);
}

// After the call the pen is thin again: a new line is one pixel wide.
void expect_thin_pen(Screen& s)
{
    // This draws on the page under test and changes the current colour, so it comes last, and
    // columns 299 to 301 must be blank at that height.
    setcolor(9);
    line(300, 300, 300, 350);
    EXPECT_EQ(s.px(300, 325), 9);
    EXPECT_EQ(s.px(299, 325), 0);
    EXPECT_EQ(s.px(301, 325), 0);
}

TEST(RboxHilightTest, ShiftsOnlyFromFiftyUpAndShrinksTheRadiusByAnEighth)
{
    struct Case {
        int w, h;
        int left_x, top_y;   // x' - r', y' - r'
        int mid_x, mid_y;    // a point along each line
    } cases[] = {
        {40, 40, 93, 93, 120, 120},     // w/50 = 0: x' = 100, r' = 8 - 1
        {100, 100, 95, 95, 150, 150},   // w/50 = 2: x' = 102
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Screen s;
        KGI g;
        // At w = 100 the start moves to 100 + 100/50 = 102 and the radius shrinks to 8 - 8/8 = 7,
        // so the line is centred on 95. At w = 40 the shift is 40/50 = 0 and the line is at 93.
        g.rboxhilight(100, 100, c.w, c.h, 8, 15);
        expect_thick(s, c.left_x, c.mid_y, c.mid_x, c.top_y, 15);
        expect_thin_pen(s);
    }
}

TEST(RboxDarkpartTest, ShadesTheLowerRightOutlineWithAThickPen)
{
    Screen s;
    KGI g;
    // The full radius counts here, unlike in the highlight: 140 + 5 = 145 and 120 + 5 = 125.
    g.rboxdarkpart(100, 100, 40, 20, 5, 8);
    expect_thick(s, 145, 110, 120, 125, 8);
    EXPECT_EQ(s.px(95, 110), 0);    // the left edge is not shaded
    EXPECT_EQ(s.px(120, 95), 0);    // nor the top
    expect_thin_pen(s);
}

TEST(TboxTest, FillZeroPaintsTheBoxInEntryZero)
{
    Screen s;
    s.paint(0, 0, 100, 100, 5);
    KGI g;
    // Cell (3, 2) starts at pixel (2 * 8, 1 * 20) = (16, 20), and 4 by 1 cells add 32 by 20. Fill
    // 0 paints with entry 0 here, whereas box, rbox and gakubuti take it as no fill.
    g.tbox(3, 2, 4, 1, 6, 0);   // pixels (16, 20) - (48, 40)
    expect_pixels(s, {{30, 30, 0}, {17, 21, 0}, {47, 39, 0}, {16, 30, 6}, {48, 30, 6},
                      {30, 20, 6}, {30, 40, 6}, {49, 30, 5}, {30, 41, 5}, {15, 30, 5},
                      {30, 19, 5}});
}

TEST(MesWinTest, BlanksOneCellPastTheBoxAndPadsTheText)
{
    Screen s;
    s.fill_row(19);
    MesWin mw;
    // The text starts one cell inside the box, at column 25, and its 40 padded cells end at 64.
    // The blanking reaches one cell further, so column 65 keeps the erase colour.
    mw.lin(24, 19, 41, 6, 15, 7, "abc");
    EXPECT_EQ(s.ch(24, 19), 'X');
    EXPECT_EQ(s.cells(25, 19, 3), "abc");
    EXPECT_EQ(s.cells(28, 19, 38), std::string(38, ' '));   // text padded to 40, blank to 65
    EXPECT_EQ(s.ch(66, 19), 'X');
    EXPECT_EQ(s.cell(65, 19).attr.colour, 0);   // the blanking's erase colour
    EXPECT_EQ(s.cell(64, 19).attr.colour, 7);   // the padded text's normal attribute
    EXPECT_FALSE(s.cell(64, 19).attr.reverse);
    // Box: columns 24 ... 64 of row 19, pixels (184, 360) - (512, 380).
    expect_pixels(s, {{184, 370, 6}, {512, 370, 6}, {300, 360, 6}, {300, 380, 6},
                      {300, 370, 15}, {513, 370, 0}, {183, 370, 0}});
}

TEST(MesFrmTest, LineCoversOneTextRowWithTheTextOneCellIn)
{
    Screen s;
    MesFrm mf;
    // The height is 20 - 2 = 18, which leaves room for the two dark lines at y 38 and 39; y 40
    // belongs to the next text row and must stay clear.
    mf.lin(3, 2, 10, 7, 15, 8, 1, "A");   // box (16, 20), 80 x 18
    expect_pixels(s, {{50, 30, 7}, {50, 20, 15}, {16, 30, 15}, {50, 38, 8}, {50, 39, 8},
                      {96, 30, 8}, {97, 30, 8}, {50, 40, 0}, {98, 30, 0}});
    const auto b = s.bounds(1);
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.x0, 24);
    EXPECT_LE(b.x1, 31);
    EXPECT_GE(b.y0, 22);
    EXPECT_LE(b.y1, 37);
}

TEST(MesFrmTest, WindowCoversItsTextRows)
{
    Screen s;
    MesFrm mf;
    // Three rows give 3 * 20 - 2 = 58, so the dark lines fall on y 78 and 79 and the window ends
    // exactly with row 4.
    mf.win(3, 2, 10, 3, 7, 15, 8);   // box (16, 20), 80 x 58
    expect_pixels(s, {{50, 50, 7}, {50, 78, 8}, {50, 79, 8}, {50, 80, 0}, {97, 50, 8}});
}

} // namespace
