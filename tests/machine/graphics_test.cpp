/*
 * Draws shapes, fills, images and text, then reads the pixels back. Several shape tests gather the
 * nonzero pixels in a set and compare it with the one they expect, so a stray pixel fails as
 * surely as a missing one. Colour, fill style, line style and active page persist between calls,
 * so a test sets what it needs and clears the page between shapes. m.compose renders the visible
 * page, which need not be the active one that the drawing calls change.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "support/fake_host.h"
#include "gfx/graphics.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the active page that differs from 0.
Pixels lit() {
    // Pixels drawn in colour 0 do not show up here, so the tests that use lit draw in nonzero
    // colours.
    Pixels s;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (getpixel(x, y) != 0) s.insert({x, y});
    return s;
}

// All four edges are inclusive: box(10, 9, 20, 11) holds 11 x 3 = 33 pixels.
Pixels box(int l, int t, int r, int b) {
    Pixels s;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) s.insert({x, y});
    return s;
}

class Graphics : public ::testing::Test, public ktdtest::GraphicsFixture {};

TEST_F(Graphics, BarCornersAreInclusiveWhicheverWayRound) {
    setfillstyle(SOLID_FILL, 6);
    bar(30, 40, 10, 20);
    EXPECT_EQ(lit(), box(10, 20, 30, 40));
    EXPECT_EQ(getpixel(10, 20), 6u);
    // Clipped at the screen's edges without harm.
    bar(630, 390, 700, 500);
    EXPECT_EQ(getpixel(639, 399), 6u);
}

TEST_F(Graphics, LinesIncludeBothEndPoints) {
    struct Case { int x1, y1, x2, y2; std::size_t count; };
    // count is the longer span plus one. From (20, 10) to (10, 14) the spans are 10 and 4, so 11
    // pixels. The cases also run upwards and leftwards.
    for (const Case c : {Case{5, 5, 15, 5, 11}, Case{7, 3, 7, 0, 4}, Case{0, 0, 9, 9, 10}, Case{20, 10, 10, 14, 11}}) {
        cleardevice();
        setcolor(9);
        line(c.x1, c.y1, c.x2, c.y2);
        const Pixels p = lit();
        EXPECT_EQ(p.size(), c.count) << c.x1 << "," << c.y1;
        EXPECT_TRUE(p.count({c.x1, c.y1}) && p.count({c.x2, c.y2}));
    }
}

TEST_F(Graphics, RectangleOutlineWithInclusiveCorners) {
    setcolor(2);
    rectangle(10, 10, 14, 13);
    Pixels want = box(10, 10, 14, 13);
    for (const auto& p : box(11, 11, 13, 12)) want.erase(p);
    EXPECT_EQ(lit(), want);
}

TEST_F(Graphics, ThickLinesAreThreePixelsAcrossThePath) {
    setcolor(1);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    // One pixel is added on either side of the path and none at its ends, so x still runs from 10
    // to 20.
    line(10, 10, 20, 10);
    EXPECT_EQ(lit(), box(10, 9, 20, 11));
    cleardevice();
    line(50, 5, 50, 8);
    EXPECT_EQ(lit(), box(49, 5, 51, 8));
    cleardevice();
    // cleardevice leaves the line style alone, as the second thick line shows, so it has to be set
    // back by hand.
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    line(10, 10, 20, 10);
    EXPECT_EQ(lit(), box(10, 10, 20, 10));
}

TEST_F(Graphics, InterleaveFillKeepsItsPhaseAndLeavesClearBits) {
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 31, 15);
    setfillstyle(INTERLEAVE_FILL, 7);
    bar(3, 1, 20, 9);
    // The pattern is tied to screen coordinates, not to the bar's corner. On row 1 the byte is
    // 0xCC: x = 3 tests bit 0x10, which is clear, and the pixel stays 5, while x = 4 tests bit
    // 0x08 and becomes 7.
    const std::uint8_t rows[4] = {0xCC, 0xCC, 0x33, 0x33};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 3 && x <= 20 && y >= 1 && y <= 9;
            const bool set = inside && (rows[y & 3] & (0x80 >> (x & 7)));
            ASSERT_EQ(getpixel(x, y), set ? 7u : 5u) << x << "," << y;
        }
}

TEST_F(Graphics, ArcsRunCounterClockwiseFromPlusX) {
    setcolor(4);
    arc(100, 100, 0, 90, 20);
    const Pixels q = lit();
    EXPECT_TRUE(q.count({120, 100}));   // 0 degrees: right
    EXPECT_TRUE(q.count({100, 80}));    // 90 degrees: up (y grows downwards)
    for (const auto& [x, y] : q) EXPECT_TRUE(x >= 100 && y <= 100) << x << "," << y;

    cleardevice();
    // A start angle above the end angle runs on through 0, and 270 degrees points down to (100,
    // 120).
    arc(100, 100, 270, 90, 20);         // through 0: the right half
    const Pixels r = lit();
    EXPECT_TRUE(r.count({100, 80}) && r.count({100, 120}) && r.count({120, 100}));
    for (const auto& [x, y] : r) EXPECT_GE(x, 100);

    cleardevice();
    arc(100, 100, 0, 360, 20);          // a full circle is symmetric
    const Pixels c = lit();
    for (const auto& [x, y] : c) {
        // Mirroring in x, in y and across the diagonal together ties all eight octants to one
        // another.
        EXPECT_TRUE(c.count({200 - x, y}) && c.count({x, 200 - y}) && c.count({100 + (y - 100), 100 + (x - 100)}))
            << x << "," << y;
        const int dx = x - 100, dy = y - 100;
        // 41 is 21 * 21 - 400, so no pixel may lie farther than 21 from the centre; inwards the
        // limit is just under 19.
        EXPECT_NEAR(dx * dx + dy * dy, 400, 41);
    }

    cleardevice();
    arc(50, 60, 0, 360, 0);
    EXPECT_EQ(lit(), Pixels({{50, 60}}));
}

TEST_F(Graphics, EllipseReachesItsAxesAndThickArcsAreThreeAcross) {
    setcolor(3);
    ellipse(200, 100, 0, 360, 30, 10);
    const Pixels e = lit();
    for (const auto& pt : {std::pair{230, 100}, {170, 100}, {200, 90}, {200, 110}}) EXPECT_TRUE(e.count(pt));
    for (const auto& [x, y] : e) EXPECT_TRUE(x >= 170 && x <= 230 && y >= 90 && y <= 110);

    cleardevice();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    // The path crosses x = 100 at y = 80, so three pixels across are rows 79 to 81.
    arc(100, 100, 80, 100, 20);          // the top of a circle
    const Pixels t = lit();
    EXPECT_TRUE(t.count({100, 79}) && t.count({100, 80}) && t.count({100, 81}));
    EXPECT_FALSE(t.count({100, 78}) || t.count({100, 82}));
}

TEST_F(Graphics, FloodFillStopsAtTheBorderColourOnly) {
    setcolor(4);
    rectangle(10, 10, 30, 30);
    setcolor(6);                         // a line of another colour inside does not bound
    line(15, 11, 15, 29);
    putpixel(40, 40, 9);                 // outside: untouched
    setfillstyle(SOLID_FILL, 2);
    floodfill(20, 20, 4);
    for (int y = 11; y <= 29; ++y)
        for (int x = 11; x <= 29; ++x) ASSERT_EQ(getpixel(x, y), 2u) << x << "," << y;
    EXPECT_EQ(getpixel(10, 10), 4u);
    EXPECT_EQ(getpixel(9, 20), 0u);
    EXPECT_EQ(getpixel(40, 40), 9u);
    // Starting on the border colour fills nothing.
    floodfill(10, 20, 4);
    EXPECT_EQ(getpixel(9, 20), 0u);
}

TEST_F(Graphics, FloodFillIsFourConnected) {
    // A diagonal wall: 4-connected filling cannot slip between its pixels.
    setcolor(5);
    // The wall holds the pixels with x + y = 50. (24, 25) and (25, 26) touch corner to corner
    // across it, so a fill that also went diagonally would leak.
    line(0, 50, 50, 0);
    setfillstyle(SOLID_FILL, 3);
    floodfill(5, 5, 5);
    EXPECT_EQ(getpixel(5, 5), 3u);
    EXPECT_EQ(getpixel(49, 49), 0u);
    EXPECT_EQ(getpixel(26, 25), 0u);
    EXPECT_EQ(getpixel(24, 25), 3u);
}

TEST_F(Graphics, FloodFillOfTheWholeScreenWithAPattern) {
    setfillstyle(INTERLEAVE_FILL, 8);
    // The pattern leaves some pixels as they were, so colour alone cannot tell where the fill has
    // already been.
    floodfill(320, 200, 15);             // no border anywhere: iterative, whole screen
    EXPECT_EQ(getpixel(0, 0), 8u);       // row 0: 0xCC
    EXPECT_EQ(getpixel(2, 0), 0u);
    EXPECT_EQ(getpixel(2, 399), 8u);     // row 399 & 3 = 3: 0x33
}

TEST_F(Graphics, ImagesAreStampedBackUnchanged) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) putpixel(100 + x, 50 + y, (x * 3 + y) & 15);
    // The corners are inclusive, so this image is 12 x 8 pixels, and the caller supplies the
    // buffer that getimage fills.
    std::vector<std::uint8_t> img(imagesize(100, 50, 111, 57));
    getimage(100, 50, 111, 57, img.data());
    putimage(300, 200, img.data(), COPY_PUT);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(getpixel(300 + x, 200 + y), getpixel(100 + x, 50 + y));
    EXPECT_EQ(getpixel(312, 200), 0u);
    // Overwrites what was there, including with 0, and clips at the edge.
    setfillstyle(SOLID_FILL, 9);
    bar(0, 0, 20, 20);
    // Screen (0, 0) shows image pixel (5, 3), (6, 4) shows the last one, (11, 7), and (7, 4) would
    // need image column 12, which is outside it.
    putimage(-5, -3, img.data(), COPY_PUT);
    EXPECT_EQ(getpixel(0, 0), static_cast<unsigned>((5 * 3 + 3) & 15));
    EXPECT_EQ(getpixel(7, 4), 9u);       // right of the image: the bar stays
    EXPECT_EQ(getpixel(6, 4), static_cast<unsigned>((11 * 3 + 7) & 15));
}

TEST_F(Graphics, PagesAreIndependent) {
    setactivepage(1);
    setvisualpage(0);
    setfillstyle(SOLID_FILL, 12);
    bar(0, 0, 9, 9);
    // Takes the first bar off page 1 again, which is why frame[0] is 0 at the end though that bar
    // had covered it.
    cleardevice();
    bar(5, 5, 6, 6);
    setactivepage(0);
    EXPECT_EQ(getpixel(5, 5), 0u);
    setrgbpalette(12, 15, 8, 1);
    std::vector<std::uint32_t> frame(640 * 400);
    m.compose(frame.data(), true);
    EXPECT_EQ(frame[5 * 640 + 5], 0u);
    setvisualpage(1);
    m.compose(frame.data(), true);
    EXPECT_EQ(frame[5 * 640 + 5], 0xFF8811u);   // levels 15, 8, 1 shown as 17*L
    EXPECT_EQ(frame[0], 0u);
}

TEST_F(Graphics, PaletteMappingIsTheIdentity) {
    palettetype p{};
    getpalette(&p);
    EXPECT_EQ(p.size, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.colors[i], i);
    setrgbpalette(3, 1, 2, 3);
    EXPECT_EQ(m.palette[3].r, 1);
    EXPECT_EQ(m.palette[3].b, 3);
}

TEST_F(Graphics, DefaultFontSetsOnlyGlyphPixelsFromTheTopLeft) {
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, 100, 40);
    setcolor(14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    moveto(10, 5);
    outtext("A漢"_sj);
    // A single-byte character advances 8 pixels and a double-byte one 16, so the text ends at 34.
    EXPECT_EQ(getx(), 10 + 8 + 16);
    EXPECT_EQ(textwidth("A漢"_sj), 24);
    int glyph = 0, other = 0;
    for (int y = 0; y <= 40; ++y)
        for (int x = 0; x <= 100; ++x) {
            const unsigned v = getpixel(x, y);
            if (v == 14) {
                ++glyph;
                EXPECT_TRUE(x >= 10 && x < 34 && y >= 5 && y < 21) << x << "," << y;
            } else {
                ++other;
                EXPECT_EQ(v, 1u);
            }
        }
    // Without this the loop would also pass if no text had been drawn.
    EXPECT_GT(glyph, 30);
}

TEST_F(Graphics, SizeTwoDoublesFromTheSameCorner) {
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(15);
    moveto(0, 0);
    outtext("7年"_sj);
    std::vector<unsigned> small(24 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) small[static_cast<std::size_t>(y * 24 + x)] = getpixel(x, y);
    cleardevice();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    EXPECT_EQ(textwidth("7年"_sj), 48);
    moveto(0, 100);
    outtext("7年"_sj);
    EXPECT_EQ(getx(), 48);
    // Each small pixel becomes a 2 x 2 block: (47, 31) comes from 15 * 24 + 23 = 383, the last
    // entry of small.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(getpixel(x, 100 + y), small[static_cast<std::size_t>(y / 2 * 24 + x / 2)]) << x << "," << y;
}

TEST_F(Graphics, ScriptFontFitsTheFarewellDialog) {
    settextstyle(SCRIPT_FONT, HORIZ_DIR, 4);
    const int w = textwidth("  See You Again");
    EXPECT_GT(w, 150);
    EXPECT_LT(w, 380);
    EXPECT_NEAR(textheight("S"), 30, 3);
    setcolor(11);
    moveto(100, 200);
    outtext("  See You Again");
    EXPECT_NEAR(getx(), 100 + w, 1);
    const Pixels p = lit();
    ASSERT_GT(p.size(), 100u);
    for (const auto& [x, y] : p) {
        // Strokes may overhang the measured width by up to two pixels.
        EXPECT_TRUE(x >= 100 && x <= 100 + w + 2) << x;
        EXPECT_TRUE(y >= 200 && y <= 232) << y;
    }
}

TEST(GraphicsInit, MissingFontFileFailsAndNothingDraws) {
    ktdtest::MachineFixture f;
    // The path has to be wrong before load_fonts and initgraph run, so this test builds its own
    // machine and starts graphics itself.
    f.m.unifont_path = "/nonexistent/unifont.hex";
    EXPECT_FALSE(f.m.load_fonts());
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    EXPECT_EQ(graphresult(), grFileNotFound);
    setcolor(5);
    line(0, 0, 10, 0);
    putpixel(3, 3, 5);
    // Reads the page memory at y * 640 + x, so the check does not depend on what getpixel answers
    // without graphics.
    EXPECT_EQ(f.m.page(0)[0], 0);
    EXPECT_EQ(f.m.page(0)[3 * 640 + 3], 0);
    EXPECT_GE(registerfarbgidriver(PC98_driver_far), 0);
    EXPECT_GE(registerbgifont(script_font_far), 0);
}

TEST_F(Graphics, CleardeviceClearsOnlyTheActivePage) {
    setfillstyle(SOLID_FILL, 4);
    bar(0, 0, 639, 399);
    setactivepage(1);
    bar(0, 0, 639, 399);
    cleardevice();
    EXPECT_EQ(getpixel(320, 200), 0u);
    setactivepage(0);
    EXPECT_EQ(getpixel(320, 200), 4u);
}

} // namespace
