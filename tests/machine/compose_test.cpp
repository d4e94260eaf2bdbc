#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <ostream>
#include <vector>

#include "fake_host.h"
#include "gfx/graphics.h"
#include "input/pc98.h"
#include "machine/fonts.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

constexpr std::uint32_t kGrey = 0x445566;   // palette levels 4, 5, 6

class Compose : public ::testing::Test, public ktdtest::GraphicsFixture {
protected:
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(640 * 400);
    Compose() {
        textmode(1);
        setrgbpalette(2, 4, 5, 6);
        setfillstyle(SOLID_FILL, 2);
        bar(0, 0, 639, 399);
    }
    void compose(bool blink_on = true) { m.compose(frame.data(), blink_on); }
    std::uint32_t at(int x, int y) const { return frame[static_cast<std::size_t>(y * 640 + x)]; }
    // The glyph bit of the cell at text (col0,row0) pixel (x,y) of the font.
    bool glyph_bit(std::uint8_t byte, int gx, int gy) const {
        return m.fonts()->bitmap().single(byte).rows[static_cast<std::size_t>(gy)] & (0x8000u >> gx);
    }
};

TEST_F(Compose, PlainBlanksAreTransparentAndGlyphsTakeTheTextColour) {
    gotoxy(1, 1);
    con_out() << "\x1b[31m  H\x1b[30m    ";   // blanks in red and in the erase colour
    compose();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(at(x, y), kGrey);
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 16; x < 24; ++x) {
            const bool on = y >= 2 && y < 18 && glyph_bit('H', x - 16, y - 2);
            ASSERT_EQ(at(x, y), on ? 0xFF0000u : kGrey) << x << "," << y;
            red += on;
        }
    EXPECT_GT(red, 10);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(at(30, y), kGrey);
}

TEST_F(Compose, ReverseCellsAreFilledAndTheirGlyphPixelsShowTheGraphics) {
    gotoxy(3, 2);
    con_out() << "\x1b[44m \x1b[42mH";
    compose();
    for (int y = 20; y < 40; ++y)
        for (int x = 16; x < 24; ++x) ASSERT_EQ(at(x, y), 0x0000FFu);   // a reverse blank fills
    for (int y = 20; y < 40; ++y)
        for (int x = 24; x < 32; ++x) {
            const int gy = y - 22;
            const bool on = gy >= 0 && gy < 16 && glyph_bit('H', x - 24, gy);
            ASSERT_EQ(at(x, y), on ? kGrey : 0x00FF00u) << x << "," << y;
        }
}

TEST_F(Compose, BlinkingCellsHideInTheOffPhase) {
    gotoxy(1, 1);
    con_out() << "\x1b[5;35mW\x1b[m";
    EXPECT_TRUE(m.has_blink());
    compose(false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(at(x, y), kGrey);
    compose(true);
    int magenta = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x) magenta += at(x, y) == 0xFF00FFu;
    EXPECT_GT(magenta, 10);
    clrscr();
    EXPECT_FALSE(m.has_blink());
}

TEST_F(Compose, CellsAreSixteenHighIn25RowMode) {
    textmode(0);
    gotoxy(1, 2);
    con_out() << "\x1b[41m ";
    compose();
    EXPECT_EQ(at(0, 15), kGrey);
    EXPECT_EQ(at(0, 16), 0xFF0000u);
    EXPECT_EQ(at(7, 31), 0xFF0000u);
    EXPECT_EQ(at(0, 32), kGrey);
}

TEST_F(Compose, DoubleByteGlyphSpansTwoCells) {
    gotoxy(1, 1);
    con_out() << "\x1b[37m漢"_sj;
    compose();
    const machine::Glyph& g = m.fonts()->bitmap().dbcs(0x8A, 0xBF);   // 漢
    ASSERT_FALSE(g.placeholder);
    ASSERT_EQ(g.width, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool on = g.rows[static_cast<std::size_t>(y)] & (0x8000u >> x);
            ASSERT_EQ(at(x, y + 2), on ? 0xFFFFFFu : kGrey) << x << "," << y;
        }
    int right_half = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 8; x < 16; ++x) right_half += at(x, y) != kGrey;
    EXPECT_GT(right_half, 5);
    EXPECT_EQ(at(16, 10), kGrey);
}

TEST(Fonts, NarrowDoubleByteGlyphsAreCentredAndMissingOnesShowABox) {
    ktdtest::GraphicsFixture f;
    const machine::BitmapFont& font = f.m.fonts()->bitmap();
    const machine::Glyph& arrow = font.dbcs(0x81, 0xA8);   // → has an 8-wide glyph
    EXPECT_EQ(arrow.width, 16);
    EXPECT_FALSE(arrow.placeholder);
    std::uint16_t any = 0;
    for (auto r : arrow.rows) any |= r;
    EXPECT_EQ(any & 0xF00F, 0);              // four blank columns on each side
    EXPECT_NE(any, 0);

    const machine::Glyph& none = font.dbcs(0x85, 0x40);    // no character there
    EXPECT_TRUE(none.placeholder);
    EXPECT_EQ(none.rows[2], 0x7FFE);
    EXPECT_EQ(none.rows[7], 0x4002);
    EXPECT_TRUE(font.single(0x80).placeholder);
    EXPECT_FALSE(font.single(0xB1).placeholder);           // half-width katakana
    EXPECT_FALSE(font.single('A').placeholder);

    // Drawn, the box is visible.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(1);
    moveto(0, 0);
    outtext("\x85\x40");
    EXPECT_EQ(getpixel(1, 2), 1u);
    EXPECT_EQ(getpixel(14, 13), 1u);
    EXPECT_EQ(getpixel(7, 7), 0u);
}

TEST(Fonts, ParsedOncePerProcess) {
    ktdtest::FakeHost h1, h2;
    machine::Machine a(h1), b(h2);
    ASSERT_TRUE(a.load_fonts());
    ASSERT_TRUE(b.load_fonts());
    EXPECT_EQ(a.fonts(), b.fonts());
    b.script_font_path = "/nonexistent.jhf";
    EXPECT_FALSE(b.load_fonts());

    // A file that is there but holds no glyphs is no font either.
    const std::string junk = ::testing::TempDir() + "ktd_not_a_font.hex";
    std::ofstream(junk) << "hello\n";
    b.script_font_path = a.script_font_path;
    b.unifont_path = junk;
    EXPECT_FALSE(b.load_fonts());
    std::remove(junk.c_str());
}

} // namespace
