// The main menu page and the wave background, checked pixel by pixel on the drawn page.
#include <gtest/gtest.h>

#include <set>

#include "gfx/graphics.h"
#include "host/headless/script_host.h"
#include "machine/machine.h"
#include "screens/nenpyoumenu.h"
#include "screens/pattern.h"
#include "support/graphics_up.h"

namespace {

struct Screen : ::testing::Test {
    host::HeadlessRun run{""};
    void SetUp() override { ASSERT_EQ(ktdtest::start_graphics(), grOk); }
    int px(int x, int y) { return getpixel(x, y); }
};

} // namespace

TEST_F(Screen, MenuFrameButtonsAndLegend)
{
    NenpyouMenu menu;
    menu.draw();
    // Frame: outer line at 0 and 640 - 5 ... the inner rectangle in line colour 13.
    EXPECT_EQ(px(0, 0), 13);
    EXPECT_EQ(px(635, 395), 13);
    EXPECT_EQ(px(5, 200), 13);
    EXPECT_EQ(px(320, 2), 15);     // lit top band
    EXPECT_EQ(px(637, 200), 15);   // right band (light and dark are both 15)
    EXPECT_EQ(px(300, 200), 8);    // fill
    // Button 0: rounded box at (540, 20) 80 x 16 with radius 5, fill 2; outline colour 1.
    EXPECT_EQ(px(580, 28), 2);
    EXPECT_EQ(px(625, 28), 1);      // right edge at x + w + r, shaded in colour 1
    EXPECT_EQ(px(580, 20 + 16 + 5), 1);
    EXPECT_EQ(px(580, 20 + 40 * 7 + 8), 9);   // button 7 fill
    // Legend boxes at x 20, 70 x 18, fills 6, 11, 10, 9 (inside, away from the labels).
    EXPECT_EQ(px(88, 300), 6);
    EXPECT_EQ(px(88, 320), 11);
    EXPECT_EQ(px(88, 340), 10);
    EXPECT_EQ(px(88, 360), 9);
    EXPECT_EQ(px(20, 295), 4);      // light edge of the first
    EXPECT_EQ(px(91, 295), 13);     // dark edge outside it
}

TEST_F(Screen, ChartCellsAndLessonsSitOnTheirGrid)
{
    NenpyouMenu menu;
    setfillstyle(SOLID_FILL, 3);
    bar(0, 0, 639, 399);
    menu.clr();
    EXPECT_EQ(px(104, 59), 8);
    EXPECT_EQ(px(534, 359), 8);
    EXPECT_EQ(px(535, 360), 3);
    menu.nengo_view(20, 6, 4);
    EXPECT_EQ(px(131, 60), 4);          // light corner of the second column's first cell
    EXPECT_EQ(px(140, 66), 6);
    EXPECT_EQ(px(131 + 26, 60 + 12), 13);
    menu.nengo_view(19, 10, 4);
    EXPECT_EQ(px(110, 60 + 14 * 19 + 6), 10);
    menu.lesinf(14, 11, "");
    EXPECT_EQ(px(56, 60), 7);
    EXPECT_EQ(px(80, 70), 14);
    menu.lesinf(15, 10, "");
    EXPECT_EQ(px(30, 60 + 200 + 8), 15);
}

TEST_F(Screen, SettingsFieldsShowOneLabelAfterAnyChange)
{
    NenpyouMenu menu;
    menu.logo();
    // Draw every value in turn, then the first ones again: the result must equal drawing
    // the first ones on fresh boxes.
    for (int v = 0; v < 4; ++v)
        menu.menuinf(v % 2, v % 3, v, v % 3);
    menu.menuinf(1, 0, 0, 0);
    std::vector<unsigned char> after(machine::current().page(0), machine::current().page(0) + 640 * 400);
    cleardevice();
    menu.logo();
    menu.menuinf(1, 0, 0, 0);
    const unsigned char* fresh = machine::current().page(0);
    int diff = 0;
    for (int i = 0; i < 640 * 400; ++i)
        diff += after[static_cast<std::size_t>(i)] != fresh[i];
    EXPECT_EQ(diff, 0);
}

TEST_F(Screen, WaveBackgroundRepeatsItsTile)
{
    cleardevice();
    Moyou().seigaiha(8);
    const unsigned char* p = machine::current().page(0);
    std::set<int> colours(p, p + 640 * 400);
    EXPECT_EQ(colours, (std::set<int>{0, 8}));
    // Rows repeat every 24 pixels; tile columns every 33 up to 594 + 33.
    int mismatch = 0;
    for (int y = 24; y < 400; ++y)
        for (int x = 0; x < 627; ++x)
            mismatch += p[y * 640 + x] != p[(y - 24) * 640 + x];
    EXPECT_EQ(mismatch, 0) << "rows";
    for (int y = 0; y < 24; ++y)
        for (int x = 33; x < 627; ++x)
            mismatch += p[y * 640 + x] != p[y * 640 + x - 33];
    EXPECT_EQ(mismatch, 0) << "columns";
    // The edge tile at 627 is taken from the stamped page, rows 10 ... 33 of its left 13
    // columns, so it runs 10 rows out of step with the other columns.
    for (int y = 0; y < 400; ++y)
        for (int x = 627; x < 640; ++x)
            mismatch += p[y * 640 + x] != p[(10 + y % 24) * 640 + x - 627];
    EXPECT_EQ(mismatch, 0);
    int lit = 0;
    for (int i = 0; i < 640 * 400; ++i)
        lit += p[i] == 8;
    EXPECT_GT(lit, 10000);
}
