/*
 * Checks how the machine lays text over graphics and how glyph files become the glyphs it draws.
 * The Compose tests fill the graphics with one grey, write text through the console and compare
 * the composed frame pixel by pixel, taking the expected shapes from the loaded font. The Fonts
 * tests mostly write glyph files as hex lines, in compact form or by cells, load them into a
 * BitmapFont and compare its rows, which hold sixteen pixels with the leftmost in the top bit. A
 * glyph the font lacks is marked as placeholder, which tells a box from a real shape.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <ostream>
#include <vector>

#include <unistd.h>

#include "support/fake_host.h"
#include "gfx/graphics.h"
#include "input/pc98.h"
#include "machine/fonts.h"
#include "formats/glyph_file.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

// Each level is one hex digit and is doubled to fill a byte, so 4, 5, 6 become 0x44, 0x55, 0x66.
constexpr std::uint32_t kGrey = 0x445566;   // palette levels 4, 5, 6

// The state each Compose test starts from: text rows 20 pixels high and the whole graphics page in
// colour 2, so a pixel that text does not cover reads kGrey.
class Compose : public ::testing::Test, public ktdtest::GraphicsFixture {
protected:
    // compose() is given a bare pointer, so the buffer must have room for all 640 * 400 pixels
    // beforehand.
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(640 * 400);
    Compose() {
        textmode(1);
        setrgbpalette(2, 4, 5, 6);
        setfillstyle(SOLID_FILL, 2);
        bar(0, 0, 639, 399);
    }
    void compose(bool blink_on = true) { m.compose(frame.data(), blink_on); }
    // Rows follow each other with no padding: at(7, 31) is element 31 * 640 + 7 = 19847.
    std::uint32_t at(int x, int y) const { return frame[static_cast<std::size_t>(y * 640 + x)]; }
    // The glyph bit of the cell at text (col0,row0) pixel (x,y) of the font.
    bool glyph_bit(std::uint8_t byte, int gx, int gy) const {
        // A single-byte glyph sits in the upper byte of its 16-bit row, so gx 0 to 7 tests bits 15
        // down to 8.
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
            // The 16 glyph rows lie at y 2 to 17 of the 20-pixel text row, with two lines free
            // above and below. H is the third character, so it covers x 16 to 23.
            const bool on = y >= 2 && y < 18 && glyph_bit('H', x - 16, y - 2);
            ASSERT_EQ(at(x, y), on ? 0xFF0000u : kGrey) << x << "," << y;
            red += on;
        }
    // Without this count the loop would also pass for a glyph that has no pixels at all.
    EXPECT_GT(red, 10);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(at(30, y), kGrey);
}

TEST_F(Compose, ReverseCellsAreFilledAndTheirGlyphPixelsShowTheGraphics) {
    // Column 3, row 2 starts at pixel x 16, y 20. The H follows at x 24, and its shape begins two
    // lines down, at y 22.
    gotoxy(3, 2);
    con_out() << "\x1b[44m \x1b[42mH";
    compose();
    for (int y = 20; y < 40; ++y)
        for (int x = 16; x < 24; ++x) ASSERT_EQ(at(x, y), 0x0000FFu);   // a reverse blank fills
    for (int y = 20; y < 40; ++y)
        for (int x = 24; x < 32; ++x) {
            const int gy = y - 22;
            // gy runs from -2 to 17, so the range test must come before glyph_bit, which would
            // otherwise index outside the 16 rows.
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
    // The on phase is composed after the off phase, so hiding a cell must not lose it.
    compose(true);
    int magenta = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x) magenta += at(x, y) == 0xFF00FFu;
    EXPECT_GT(magenta, 10);
    // Clearing the screen removes the one blinking cell, and has_blink() has to follow.
    clrscr();
    EXPECT_FALSE(m.has_blink());
}

TEST_F(Compose, OneByteAPixelAndCanvasBytesAreTheSamePicture) {
    setrgbpalette(5, 15, 0, 7);
    setfillstyle(SOLID_FILL, 5);
    bar(100, 0, 300, 99);
    // The text covers x 72 to 127 and so crosses the left edge of the bar at x 100. Plain, reverse
    // and blinking cells all occur, which makes the three outputs agree on more than flat areas.
    gotoxy(10, 1);
    con_out() << "\x1b[33mAb\x1b[46m c\x1b[5;31mX\x1b[0;37m" << "漢"_sj;
    std::vector<std::uint8_t> indexed(640 * 400);
    std::array<std::uint32_t, machine::Machine::kColours> colours{};
    std::vector<std::uint32_t> rgba(640 * 400);
    for (bool blink_on : {true, false}) {
        compose(blink_on);
        m.compose(indexed.data(), colours, blink_on);
        m.compose_rgba(rgba.data(), blink_on);
        int differ = 0, differ_rgba = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            // The size test comes first: an index beyond the colour table has to count as a
            // difference and must not be looked up.
            differ += indexed[i] >= colours.size() || colours[indexed[i]] != frame[i];
            std::uint8_t bytes[4];
            // Copying the pixel to bytes checks the order in memory, red, green, blue, 255,
            // whatever byte order the host has.
            std::memcpy(bytes, &rgba[i], 4);
            const std::uint32_t p = frame[i];
            differ_rgba += bytes[0] != (p >> 16 & 0xFF) || bytes[1] != (p >> 8 & 0xFF) || bytes[2] != (p & 0xFF) ||
                           bytes[3] != 0xFF;
        }
        EXPECT_EQ(differ, 0) << blink_on;
        EXPECT_EQ(differ_rgba, 0) << blink_on;
    }
}

TEST_F(Compose, CellsAreSixteenHighIn25RowMode) {
    // Rows 16 pixels high put text row 2 at y 16 to 31; in the fixture's mode it would start at y
    // 20.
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
    // Bits 7 to 0 of the glyph fall into the second text cell. The count shows that this half has
    // ink as well, so the comparison above was not made against blanks.
    for (int y = 0; y < 20; ++y)
        for (int x = 8; x < 16; ++x) right_half += at(x, y) != kGrey;
    EXPECT_GT(right_half, 5);
    // x 16 is the first pixel of the third cell, where no text was written.
    EXPECT_EQ(at(16, 10), kGrey);
}

TEST(Fonts, NarrowDoubleByteGlyphsAreCentredAndMissingOnesShowABox) {
    ktdtest::GraphicsFixture f;
    const machine::BitmapFont& font = f.m.fonts()->bitmap();
    const machine::Glyph& arrow = font.dbcs(0x81, 0xA8);   // → has an 8-wide glyph
    EXPECT_EQ(arrow.width, 16);
    EXPECT_FALSE(arrow.placeholder);
    std::uint16_t any = 0;
    // With all rows ORed together, one mask checks the whole glyph: 0xF00F covers x 0 to 3 and 12
    // to 15.
    for (auto r : arrow.rows) any |= r;
    EXPECT_EQ(any & 0xF00F, 0);              // four blank columns on each side
    EXPECT_NE(any, 0);

    const machine::Glyph& none = font.dbcs(0x85, 0x40);    // no character there
    EXPECT_TRUE(none.placeholder);
    // 0x7FFE sets x 1 to 14, a horizontal side of the box, and 0x4002 sets x 1 and 14, its two
    // uprights. The getpixel calls below look for the same box on the graphics page: ink at (1, 2)
    // and (14, 13), none at (7, 7).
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
    // The pointers are compared, not the glyphs: both machines must share one parsed font.
    EXPECT_EQ(a.fonts(), b.fonts());
    b.script_font_path = "/nonexistent.jhf";
    EXPECT_FALSE(b.load_fonts());

    // A file that is there but holds no glyphs is no font either.
    const std::string junk = ::testing::TempDir() + "ktd_not_a_font.hex";
    // The temporary stream closes at the end of the statement, so the text is written out before
    // load_fonts reads the file.
    std::ofstream(junk) << "hello\n";
    // The good script font path is put back, so the failure that follows belongs to the junk file,
    // which the error text names.
    b.script_font_path = a.script_font_path;
    b.unifont_path = junk;
    EXPECT_FALSE(b.load_fonts());
    EXPECT_EQ(b.font_error(), junk + ": not a glyph file");
    std::remove(junk.c_str());
}

} // namespace

namespace {

// Gives sixteen rows as hex digits, two per row for width 8 and four for width 16, each row one
// more than the row before. hex_rows(8, 0x41) begins with 41 and 42 and ends with 50. The mask
// keeps a row within its digits, and so within buf.
std::string hex_rows(int width, unsigned first_row) {
    std::string s;
    char buf[8];
    for (unsigned r = 0; r < 16; ++r) {
        std::snprintf(buf, sizeof buf, width == 8 ? "%02X" : "%04X", (first_row + r) & (width == 8 ? 0xFFu : 0xFFFFu));
        s += buf;
    }
    return s;
}

} // namespace

TEST(Fonts, OnePassKeepsEveryCodeOfACharacterAndSkipsWhatIsNoGlyph) {
    const std::string path = ::testing::TempDir() + "ktd_small_font.hex";
    {
        // Binary mode keeps the \r\n and the absent last line end as written. The inner scope
        // closes the file before it is loaded.
        std::ofstream f(path, std::ios::binary);
        f << "FFE2:" << hex_rows(8, 0x11) << "\n"          // ￢: 81CA, EEF9 and FA54 in CP932
          << "2252:" << hex_rows(16, 0x1234) << "\r\n"     // ≒: 81E0 and 8790
          << "FF71:" << hex_rows(16, 0xABCD) << "\n"       // ｱ, a single byte, drawn wide
          << "0041:" << hex_rows(8, 0x01) << "\n"
          << "0041:" << hex_rows(8, 0x41) << "\n"          // the later glyph counts
          << std::string(100000, '7') << "\n"              // no glyph line, longer than any read
          << "0042:" << hex_rows(8, 0x42) << "\n"
          << "0045:" << hex_rows(8, 0x45).substr(1) << "\n"   // a digit short
          << "a note\n"
          << "20000:" << hex_rows(16, 0x2000) << "\n"      // outside what CP932 can name
          << "0044:" << hex_rows(8, 0x44);                 // no line end
    }
    machine::BitmapFont font;
    std::string why;
    ASSERT_TRUE(font.load(path, &why)) << why;
    std::remove(path.c_str());

    // The first and last rows are enough to recognise a glyph here, because hex_rows counts up by
    // one: 0x1234 ends with 0x1243.
    auto first_rows = [](const machine::Glyph& g) { return std::make_pair(g.rows[0], g.rows[15]); };
    using P = std::pair<std::uint16_t, std::uint16_t>;
    for (auto [lead, trail] : {std::pair{0x81, 0xCA}, {0xEE, 0xF9}, {0xFA, 0x54}}) {
        const machine::Glyph g = font.dbcs(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
        EXPECT_FALSE(g.placeholder) << std::hex << lead << trail;
        // An 8-wide shape in a double-byte cell moves four columns in: 0x11 becomes 0x0110, and
        // the last row, 0x20, becomes 0x0200.
        EXPECT_EQ(first_rows(g), (P{0x0110, 0x0200})) << std::hex << lead << trail;   // centred
    }
    for (auto [lead, trail] : {std::pair{0x81, 0xE0}, {0x87, 0x90}})
        EXPECT_EQ(first_rows(font.dbcs(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail))),
                  (P{0x1234, 0x1243}));
    // The first row, 0xABCD, and the last, 0xABDC, differ only in the low byte, which a
    // single-byte cell has no room for, so both read 0xAB00.
    EXPECT_EQ(first_rows(font.single(0xB1)), (P{0xAB00, 0xAB00}));   // its left half
    // The second 0041 line has won; the first would give 0x0100 here.
    EXPECT_EQ(first_rows(font.single('A')), (P{0x4100, 0x5000}));
    // The line for B follows the overlong one, so its glyph shows that reading resumes at the next
    // line.
    EXPECT_EQ(first_rows(font.single('B')), (P{0x4200, 0x5100}));
    EXPECT_EQ(first_rows(font.single('D')), (P{0x4400, 0x5300}));

    // What the file lacks: built-in glyphs for ASCII, boxes for the rest.
    const machine::BitmapFont& builtin = machine::BitmapFont::builtin();
    // E has a line that is one digit short, while F and the blank have none. All three must take
    // the built-in shape and not count as placeholders.
    for (std::uint8_t c : {'E', 'F', ' '}) {
        EXPECT_EQ(font.single(c).rows, builtin.single(c).rows) << c;
        EXPECT_FALSE(font.single(c).placeholder) << c;
    }
    EXPECT_TRUE(font.dbcs(0x8A, 0xBF).placeholder);   // 漢
    EXPECT_TRUE(font.single(0xB2).placeholder);
}

TEST(Fonts, CompactFileGivesTheGlyphsOfItsHexLinesAndIsRefusedWhenCut) {
    // The same glyphs as hex lines and in the compact form, which the page carries.
    const std::string hex_path = ::testing::TempDir() + "ktd_font_lines.hex";
    const std::string compact_path = ::testing::TempDir() + "ktd_font_compact.bin";
    struct G { std::uint32_t code; int width; unsigned first_row; };
    // The codes must rise, because the compact form stores the unsigned step from one to the next:
    // 0x2252 - 0x0041 = 0x2211. The last step, 0x20000 - 0xFF71 = 0x1008F, is the one that needs
    // the third step byte.
    const G glyphs[] = {{0x0041, 8, 0x41}, {0x2252, 16, 0x1234}, {0xFF71, 16, 0xABCD}, {0x20000, 16, 0x2000}};
    // The count, each code's step from the one before with its width, then the left
    // halves of all rows, then the right halves of the wide glyphs.
    std::string compact = std::string("KTD glyphs 2\n") + std::string("\0\0\0\4", 4), left, right;
    {
        std::ofstream hex(hex_path, std::ios::binary);
        std::uint32_t before = 0;
        for (const G& g : glyphs) {
            char code[8];
            std::snprintf(code, sizeof code, "%04X:", g.code);
            hex << code << hex_rows(g.width, g.first_row) << "\n";
            const std::uint32_t step = g.code - before;
            before = g.code;
            compact += {static_cast<char>(step >> 16), static_cast<char>(step >> 8), static_cast<char>(step),
                        static_cast<char>(g.width)};
            // The halves are collected in two strings because the file holds all left halves ahead
            // of the first right one. An 8-wide glyph adds sixteen bytes to left and none to
            // right.
            for (unsigned r = 0; r < 16; ++r) {
                const unsigned v = g.first_row + r;
                if (g.width == 16) {
                    left.push_back(static_cast<char>(v >> 8));
                    right.push_back(static_cast<char>(v));
                } else {
                    left.push_back(static_cast<char>(v));
                }
            }
        }
    }
    compact += left + right;
    auto write = [&](const std::string& bytes) { std::ofstream(compact_path, std::ios::binary) << bytes; };
    write(compact);
    machine::BitmapFont from_hex, from_compact;
    std::string why;
    ASSERT_TRUE(from_hex.load(hex_path, &why)) << why;
    ASSERT_TRUE(from_compact.load(compact_path, &why)) << why;
    // The page's glyph tool writes these bytes from the hex lines.
    std::vector<formats::glyph_file::Glyph> read;
    // The list of wanted codes has 0x20001 entries so that it includes 0x20000, and all four
    // glyphs are passed on.
    EXPECT_EQ(formats::glyph_file::read(hex_path, std::vector<bool>(0x20001, true),
                                        [&](const formats::glyph_file::Glyph& g) { read.push_back(g); }),
              4);
    EXPECT_EQ(formats::glyph_file::compact(read), compact);
    std::remove(hex_path.c_str());
    EXPECT_FALSE(from_compact.single('A').placeholder);
    // Bytes without a glyph in either file are compared too, so both fonts must fall back in the
    // same way.
    for (int c = 0x20; c <= 0xDF; ++c)
        EXPECT_EQ(from_compact.single(static_cast<std::uint8_t>(c)).rows, from_hex.single(static_cast<std::uint8_t>(c)).rows) << c;
    // The pair 0x88, 0x9F is in neither file; the other two name the glyph 2252.
    for (auto [lead, trail] : {std::pair{0x81, 0xE0}, {0x87, 0x90}, {0x88, 0x9F}}) {
        const auto l = static_cast<std::uint8_t>(lead), t = static_cast<std::uint8_t>(trail);
        EXPECT_EQ(from_compact.dbcs(l, t).rows, from_hex.dbcs(l, t).rows) << std::hex << lead << trail;
        EXPECT_EQ(from_compact.dbcs(l, t).placeholder, from_hex.dbcs(l, t).placeholder) << std::hex << lead << trail;
    }

    // Cut, with a byte too many, a width that is none or a count the bytes do not hold:
    // the whole file is refused.
    std::string bad_width = compact;
    // The tag takes 13 bytes, the count 4 and the first step 3, which puts the first width at
    // offset 20. The low byte of the count is at offset 16.
    bad_width[20] = 9;   // the first glyph's width
    std::string bad_count = compact;
    bad_count[16] = 5;   // one glyph more than the file holds
    for (const std::string& bad :
         {compact.substr(0, compact.size() - 1), compact.substr(0, 16), bad_width, bad_count, compact + "x"}) {
        write(bad);
        machine::BitmapFont font;
        // Emptied so that the message left by the previous bad file cannot satisfy the check.
        why.clear();
        EXPECT_FALSE(font.load(compact_path, &why));
        EXPECT_EQ(why, "damaged glyph file");
    }
    std::remove(compact_path.c_str());
}

TEST(Fonts, CellsFileShowsWhatItsSourceShowsAndIsWrittenAgainAsItWasRead) {
    // Written from the whole default glyph file, as the page's glyph tool does.
    ktdtest::GraphicsFixture f;
    const machine::BitmapFont& hex = f.m.fonts()->bitmap();
    const std::string path = ::testing::TempDir() + "ktd_font_cells_" + std::to_string(::getpid()) + ".bin";
    const std::string bytes = formats::glyph_file::by_cells(hex.cells());
    std::ofstream(path, std::ios::binary) << bytes;
    machine::BitmapFont cells;
    std::string why;
    ASSERT_TRUE(cells.load(path, &why)) << why;
    std::remove(path.c_str());
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<std::uint8_t>(b);
        EXPECT_EQ(cells.single(c).rows, hex.single(c).rows) << b;
        EXPECT_EQ(cells.single(c).placeholder, hex.single(c).placeholder) << b;
    }
    int shown = 0;
    // The sweep includes pairs that name no character. There, too, both fonts must give the same
    // rows and the same placeholder mark.
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const auto l = static_cast<std::uint8_t>(lead), t = static_cast<std::uint8_t>(trail);
            const machine::Glyph a = cells.dbcs(l, t), b = hex.dbcs(l, t);
            ASSERT_EQ(a.rows, b.rows) << std::hex << lead << trail;
            ASSERT_EQ(a.placeholder, b.placeholder) << std::hex << lead << trail;
            shown += !a.placeholder;
        }
    // Two fonts that showed boxes nearly everywhere would agree as well; this count rules that
    // out.
    EXPECT_GT(shown, 7000);
    // Writing the loaded font out again must give the same bytes, so nothing may be lost or
    // reordered on the way through cells().
    EXPECT_EQ(formats::glyph_file::by_cells(cells.cells()), bytes);
}

TEST(Fonts, CellsFileIsRefusedWholeWhenItsSizesDisagree) {
    // A name prefix for the two files; no directory is made. The process id keeps test runs at the
    // same time apart.
    const std::string dir = ::testing::TempDir() + "ktd_cells_" + std::to_string(::getpid());
    const std::string hex_path = dir + ".hex", path = dir + ".bin";
    {
        std::ofstream f(hex_path, std::ios::binary);
        f << "0041:" << hex_rows(8, 0x41) << "\n"
          << "FFE2:" << hex_rows(8, 0x11) << "\n"      // 81CA, EEF9 and FA54 share it
          << "2252:" << hex_rows(16, 0x1234) << "\n";  // 81E0 and 8790
    }
    machine::BitmapFont source;
    ASSERT_TRUE(source.load(hex_path));
    std::remove(hex_path.c_str());
    const std::string good = formats::glyph_file::by_cells(source.cells());
    // Tag 13, three counts, 32 + 1418 bytes of bits, then the shared cells: 8790 shows
    // glyph 2, EEF9 and FA54 glyph 1.
    ASSERT_EQ(good.substr(17, 8), std::string("\0\0\0\2\0\0\0\3", 8));
    // Offset of the first shared cell, 1475. A shared cell takes four bytes, with the low byte of
    // its glyph number last; the numbers count from 1, and 0 means no glyph.
    constexpr std::size_t kPairs = 13 + 12 + 32 + 1418;
    // Works on a copy of good and changes one byte, so a refusal can be put down to that byte.
    const auto with = [&](std::size_t at, char v) { std::string s = good; s[at] = v; return s; };

    auto load = [&](const std::string& bytes, std::string& why) {
        std::ofstream(path, std::ios::binary) << bytes;
        machine::BitmapFont font;
        return font.load(path, &why);
    };
    std::string why;
    ASSERT_TRUE(load(good, why)) << why;
    struct Bad { const char* what; std::string bytes; };
    // Offsets 20 and 24 are the low bytes of the second and third counts: 2 glyphs become 3, and 3
    // shared cells become 4. At kPairs + 3 the valid glyph numbers are 1 and 2, hence the tries
    // with 0 and 3. kPairs + 4 is the first byte of the second shared cell, and 0 there sorts it
    // before the first.
    const Bad bad[] = {
        {"a byte short", good.substr(0, good.size() - 1)},
        {"a byte too many", good + "x"},
        {"the counts only", good.substr(0, 25)},
        {"one glyph more than marked", with(20, 3)},
        {"a shared cell more than listed", with(24, 4)},
        {"an unused bit set", with(kPairs - 1, static_cast<char>(good[kPairs - 1] | 1))},
        {"a shared cell showing no glyph", with(kPairs + 3, 0)},
        {"a shared cell showing a glyph past the last", with(kPairs + 3, 3)},
        {"shared cells out of order", with(kPairs + 4, 0)},
    };
    for (const Bad& b : bad) {
        why.clear();
        EXPECT_FALSE(load(b.bytes, why)) << b.what;
        EXPECT_EQ(why, "damaged glyph file") << b.what;
    }

    // Sound, but for another table of codes.
    formats::glyph_file::Cells other;
    // A table of 100 codes gives a file that agrees with itself but has another number of slots,
    // so the message must name the table and not call the file damaged.
    other.slot.assign(100, 0);
    other.single_has['A'] = true;
    ASSERT_FALSE(load(formats::glyph_file::by_cells(other), why));
    EXPECT_EQ(why, "glyph file of another code table");
    // A reader of glyphs by character is told, not given nothing.
    std::ofstream(path, std::ios::binary) << good;
    // The -1 keeps a refusal apart from a number of glyphs, which read returns for the forms it
    // can pass on.
    EXPECT_EQ(formats::glyph_file::read(path, std::vector<bool>(0x10000, true), [](const formats::glyph_file::Glyph&) {},
                                        &why),
              -1);
    EXPECT_EQ(why, "glyph file by cells, not by character");
    std::remove(path.c_str());
}

TEST(Fonts, BuiltInGlyphsAreTheGlyphFilesAscii) {
    ktdtest::GraphicsFixture f;
    const machine::BitmapFont& file = f.m.fonts()->bitmap();
    const machine::BitmapFont& builtin = machine::BitmapFont::builtin();
    // The range 0x20 to 0x7E is printable ASCII. The codes checked after the loop lie outside it,
    // and the built-in font has only boxes for them.
    for (int c = 0x20; c <= 0x7E; ++c) {
        EXPECT_EQ(builtin.single(static_cast<std::uint8_t>(c)).rows, file.single(static_cast<std::uint8_t>(c)).rows) << c;
        EXPECT_FALSE(builtin.single(static_cast<std::uint8_t>(c)).placeholder) << c;
    }
    EXPECT_TRUE(builtin.single(0xB1).placeholder);
    EXPECT_TRUE(builtin.dbcs(0x88, 0x9F).placeholder);
}
