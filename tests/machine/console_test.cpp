/*
 * Checks where written text lands on the machine's text screen and how the line editor feeds
 * console reads. Tests write through con_out or cputs, or queue keys on the fake host and read
 * through con_in, then compare cells of m with the expected bytes. gotoxy, cells and attr count
 * from 1 but m.cell counts from 0, so row 2, column 1 is m.cell(0, 1). Keys have to be queued
 * before a read, because the read itself fetches them from the host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "input/pc98.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using machine::TextAttr;

class Console : public ::testing::Test, public ktdtest::MachineFixture {
protected:
    Console() { textmode(1); }
    // The bytes of row `row` (1-based) from column `col`, `n` cells.
    std::string cells(int col, int row, int n) {
        std::string s;
        // Column 3 with n 2 reads the 0-based columns 2 and 3. A double-byte character comes back
        // as its two bytes, which is why results can be compared with _sj literals.
        for (int c = col - 1; c < col - 1 + n; ++c) s.push_back(static_cast<char>(m.cell(c, row - 1).byte));
        return s;
    }
    const TextAttr& attr(int col, int row) { return m.cell(col - 1, row - 1).attr; }
};

TEST_F(Console, EveryAttributeSequence) {
    // Each sequence follows "[44;5m" (blinking reverse blue): a colour replaces colour and
    // reverse, blink stays until the normal attribute.
    struct Case { const char* seq; TextAttr want; };
    // want lists colour, reverse and blink in that order. The last case carries a second ESC of
    // its own, since the loop puts one in front of the first sequence only.
    const Case cases[] = {
        {"[30m", {0, false, true}}, {"[31m", {1, false, true}}, {"[32m", {2, false, true}},
        {"[33m", {3, false, true}}, {"[34m", {4, false, true}}, {"[35m", {5, false, true}},
        {"[36m", {6, false, true}}, {"[m", {7, false, false}},  {"[0m", {7, false, false}},
        {"[40m", {0, true, true}},  {"[41m", {1, true, true}},  {"[42m", {2, true, true}},
        {"[43m", {3, true, true}},  {"[44m", {4, true, true}},  {"[45m", {5, true, true}},
        {"[46m", {6, true, true}},  {"[m\x1b[5;35m", {5, false, true}},
    };
    for (const Case& c : cases) {
        // Sets the same starting attribute for each case, because the previous one may have
        // cleared blink or reverse.
        con_out() << "\x1b[44;5m";
        gotoxy(3, 4);
        con_out() << '\x1b' << c.seq << "X";
        EXPECT_EQ(cells(3, 4, 1), "X") << c.seq;
        EXPECT_EQ(attr(3, 4), c.want) << c.seq;
    }
    // The sequences themselves leave no trace on the screen.
    EXPECT_EQ(cells(4, 4, 5), "     ");
}

TEST_F(Console, StreamIsUnitBufferedAndWrapsAtColumn80) {
    // Columns 75 to 80 take six letters, so "gh" goes to row 3 and the cursor stops at column 3.
    gotoxy(75, 2);
    con_out() << "abcdefgh";                 // no flush: it is on the screen already
    EXPECT_EQ(cells(75, 2, 6), "abcdef");
    EXPECT_EQ(cells(1, 3, 2), "gh");
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 3);
    // CR goes back to column 1 without moving down, so Z replaces the g. LF returns to column 1 as
    // well, or Q would land in column 2.
    con_out() << "\r" << "Z\nQ";
    EXPECT_EQ(cells(1, 3, 2), "Zh");
    EXPECT_EQ(cells(1, 4, 1), "Q");
}

TEST_F(Console, DoubleByteCharactersTakeTwoCellsAndAreNeverSplit) {
    gotoxy(79, 1);
    con_out() << "A漢"_sj;                      // 漢 does not fit in column 80
    EXPECT_EQ(cells(79, 1, 2), "A ");
    // part is 1 for the first half of a double-byte character, 2 for the second and 0 for a cell
    // that belongs to none.
    EXPECT_EQ(m.cell(0, 1).part, 1);
    EXPECT_EQ(m.cell(1, 1).part, 2);
    EXPECT_EQ(cells(1, 2, 2), "漢"_sj);
    // Writing over one half blanks the other.
    gotoxy(2, 2);
    con_out() << "b";
    EXPECT_EQ(cells(1, 2, 2), " b");
    EXPECT_EQ(m.cell(0, 1).part, 0);
}

TEST_F(Console, RowsOfBothTextModesAndOffScreenGotoxy) {
    EXPECT_EQ(m.text_rows(), 20);
    gotoxy(5, 20);
    EXPECT_EQ(wherey(), 20);
    // An off-screen position is refused as a whole: for (81, 1) the valid row is not taken either,
    // and the cursor stays at (5, 20).
    for (const auto& [x, y] : {std::pair{0, 1}, {81, 1}, {1, 21}, {1, 0}}) {
        gotoxy(x, y);
        EXPECT_EQ(wherex(), 5);
        EXPECT_EQ(wherey(), 20);
    }
    con_out() << "end";
    EXPECT_EQ(cells(5, 20, 3), "end");
    con_out() << "\n";                       // LF on the last row scrolls the screen
    EXPECT_EQ(cells(5, 19, 3), "end");
    EXPECT_EQ(wherey(), 20);

    textmode(0);
    EXPECT_EQ(m.text_rows(), 25);
    gotoxy(1, 25);
    EXPECT_EQ(wherey(), 25);
    con_out() << "x";
    std::string dump = m.text_dump_utf8();
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
    EXPECT_EQ(dump.substr(dump.size() - 2), "x\n");
}

TEST_F(Console, BellSoundsAndIsNotWritten) {
    gotoxy(1, 1);
    con_out() << "a\ab";
    EXPECT_EQ(cells(1, 1, 2), "ab");
    EXPECT_EQ(host.log, std::vector<std::string>{"bell"});
}

TEST_F(Console, CputsWrapsAtTheWindowEdgeWithoutSplitting) {
    window(47, 5, 74, 9);                    // 28 columns, 5 rows
    clrscr();
    textcolor(3);
    gotoxy(1, 1);
    cputs("0123456789012345678901234567AB");
    EXPECT_EQ(cells(47, 5, 28), "0123456789012345678901234567");
    EXPECT_EQ(cells(47, 6, 2), "AB");
    EXPECT_EQ(cells(75, 5, 1), " ");
    EXPECT_EQ(attr(47, 5).colour, 3);
    // gotoxy is relative to the window while cells uses the screen. Window (27, 3) is screen
    // column 47 + 26 = 73, row 5 + 2 = 7, which leaves one free column after the x.
    gotoxy(27, 3);
    cputs("x漢"_sj);                            // 漢 would straddle the edge: next line
    EXPECT_EQ(cells(73, 7, 2), "x ");
    EXPECT_EQ(cells(47, 8, 2), "漢"_sj);
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 4);
    window(1, 1, 80, 20);
}

TEST_F(Console, CputsScrollsOnlyTheWindow) {
    gotoxy(1, 1);
    con_out() << "top";
    gotoxy(1, 10);
    con_out() << "below";
    window(10, 2, 13, 3);                    // 4 x 2
    gotoxy(1, 1);
    // Ten letters need three rows of a two-row window: aaaa scrolls out, bbbb moves up and cc
    // starts the bottom row.
    cputs("aaaabbbbcc");
    EXPECT_EQ(cells(10, 2, 4), "bbbb");
    EXPECT_EQ(cells(10, 3, 4), "cc  ");
    EXPECT_EQ(cells(1, 1, 3), "top");
    EXPECT_EQ(cells(1, 10, 5), "below");
    clrscr();                                // the window only, cursor home
    EXPECT_EQ(cells(10, 2, 4), "    ");
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 1);
    EXPECT_EQ(cells(1, 1, 3), "top");
}

TEST_F(Console, TextDumpIsUtf8WithoutTrailingBlanks) {
    gotoxy(2, 1);
    con_out() << "試験 ｱ  "_sj;
    const std::string dump = m.text_dump_utf8();
    EXPECT_EQ(dump.substr(0, dump.find('\n')), reinterpret_cast<const char*>(u8" 試験 ｱ"));
}

// ---- the line editor ----

constexpr std::uint16_t kReturn = 0x1C0D;
constexpr std::uint16_t kBS = 0x0E08;

TEST_F(Console, LineEditorEchoesAndBackspacesWholeCharacters) {
    gotoxy(5, 3);
    host.text("ab漢"_sj);
    // One backspace takes away both cells of the character in columns 7 and 8, so the c lands in
    // column 7.
    host.key(kBS);
    host.text("c");
    host.key(kReturn);
    std::string word;
    con_in() >> word;
    EXPECT_EQ(word, "abc");
    EXPECT_EQ(cells(5, 3, 5), "abc  ");      // the double-byte cells blanked
    EXPECT_EQ(m.cell(7, 2).part, 0);
    EXPECT_EQ(wherex(), 1);                  // RETURN moved to the next line
    EXPECT_EQ(wherey(), 4);
}

TEST_F(Console, LineEditorWaitsDropsOtherKeysAndEndsOnReturn) {
    host.key(0x3E00);                        // a cursor key while editing: dropped
    host.text("12");
    host.key(kBS);
    host.key(kBS);
    host.key(kBS);                           // nothing left to delete
    host.text("9 x");
    host.key(kReturn);
    std::string a, b;
    con_in() >> a >> b;
    EXPECT_EQ(a, "9");
    EXPECT_EQ(b, "x");
    EXPECT_TRUE(m.keys.empty());
}

TEST_F(Console, WordReadsTakeTheirWidthAndLeaveTheRestOfTheLine) {
    host.text("abcdef gh");
    host.key(kReturn);
    char name[4] = {};
    // The four-byte array holds three characters and the ending zero, so "def" stays for the next
    // read.
    con_in().word(name);
    EXPECT_STREQ(name, "abc");
    std::string w;
    con_in() >> w;
    EXPECT_EQ(w, "def");
    con_in().ignore(std::numeric_limits<std::size_t>::max(), '\n');   // " gh" and the line end
    host.text("  next one");
    host.key(kReturn);
    con_in().ignore(1, '\n');   // nothing is left: a new line is edited, its first blank dropped
    con_in() >> w;
    EXPECT_EQ(w, "next");
    EXPECT_EQ(cells(1, 2, 10), "  next one");
}

TEST_F(Console, TypedTextWithoutAReadIsDropped) {
    machine::HostEvent e;
    e.kind = machine::HostEvent::Kind::text;
    e.text = "zz";
    m.deliver(e);
    EXPECT_TRUE(m.typed.empty());
}

TEST_F(Console, QuitDuringAReadUnwinds) {
    host.text("ab");
    // No RETURN was queued, so the read is still waiting when the quit arrives. The request stays
    // in force, so the later poll throws too.
    host.quit();
    std::string w;
    EXPECT_THROW(con_in() >> w, machine::QuitRequest);
    EXPECT_THROW(pc98key(1), machine::QuitRequest);
}

} // namespace
