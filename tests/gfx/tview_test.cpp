/*
 * Checks TView's text output both as the bytes it sends and as the cells that result. Where both
 * matter, the same call is made twice, first inside a ConsoleCapture for the escape sequences and
 * then without it for the screen. Rows are filled with X beforehand, so a blank too many or too
 * few shows at the ends. Colour and width are set through tgetc and tgetw and stay in the object
 * for the following tsay.
 */
#include "gfx/tview.h"

#include <cstring>

#include "support/screen.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using ktdtest::ConsoleCapture;
using ktdtest::Screen;

TEST(TViewTest, ColourCodesWriteTheirSequences)
{
    Screen s;
    // The index is the colour code. 0 to 6 set the text colour, 7 resets, 10 to 16 set the
    // background, and 8 and 9 write nothing; -1 and 17 in the loop test that codes outside the
    // table write nothing either.
    const char* want[17] = {"\x1b[30m", "\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[34m",
                            "\x1b[35m", "\x1b[36m", "\x1b[m",   "",         "",
                            "\x1b[40m", "\x1b[41m", "\x1b[42m", "\x1b[43m", "\x1b[44m",
                            "\x1b[45m", "\x1b[46m"};
    TView t;
    for (int code = -1; code <= 17; ++code) {
        ConsoleCapture cap;
        t.tcol(code);
        EXPECT_EQ(cap.str(), code >= 0 && code <= 16 ? want[code] : "") << "code " << code;
    }
    // tcol sends the code it is given and leaves the stored colour as it was.
    EXPECT_EQ(t.tv_colour, 0);
}

TEST(TViewTest, PadsWithBlanksCountedInBytes)
{
    struct Case {
        int width;
        const char* text;
        std::size_t blanks;
    } cases[] = {
        {0, "abcd", 0},
        {10, "abcd", 6},
        {10, "__________", 0},
        {10, "試験中"_sj, 4},          // 6 bytes
        {3, "longer text", 0},     // written whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Screen s;
        s.fill_row(3);
        TView t;
        t.tgetc(1);
        t.tgetw(c.width);
        std::string out;
        {
            ConsoleCapture cap;
            t.tsay(10, 3, c.text);
            out = cap.str();
        }
        // The blanks make up the width less the text's length in bytes, and none are added when
        // that is negative: three double-byte characters are 6 bytes, so width 10 gives 4.
        EXPECT_EQ(out, "\x1b[31m" + std::string(c.text) + std::string(c.blanks, ' '));
        t.tsay(10, 3, c.text);
        const std::size_t n = std::strlen(c.text) + c.blanks;
        EXPECT_EQ(s.cells(10, 3, static_cast<int>(n)), std::string(c.text) + std::string(c.blanks, ' '));
        EXPECT_EQ(s.ch(10 + static_cast<int>(n), 3), 'X');
        EXPECT_EQ(s.ch(9, 3), 'X');
        EXPECT_EQ(s.cell(10, 3).attr.colour, 1);
        EXPECT_EQ(t.tv_x, 10);
        EXPECT_EQ(t.tv_y, 3);
    }
}

TEST(TViewTest, TnclrBlanksAtLeastOneCellInTheEraseColour)
{
    for (int w : {0, 1, 5}) {
        SCOPED_TRACE(w);
        Screen s;
        s.fill_row(4);
        TView t;
        {
            ConsoleCapture cap;
            t.tnclr(20, 4, w);
            // Width 0 still blanks one cell. No reset follows the blanks, which is why the z
            // written later comes out in colour 0 too.
            EXPECT_EQ(cap.str(), "\x1b[30m" + std::string(w > 1 ? w : 1, ' '));
        }
        t.tnclr(20, 4, w);
        const int n = w > 1 ? w : 1;
        EXPECT_EQ(s.cells(20, 4, n), std::string(n, ' '));
        EXPECT_EQ(s.ch(20 + n, 4), 'X');
        EXPECT_EQ(s.cell(20, 4).attr.colour, 0);
        con_out() << "z";   // the attribute stays at code 0
        EXPECT_EQ(s.cell(20 + n, 4).attr.colour, 0);
    }
}

TEST(TViewTest, LongTextIsCutAtACharacterBoundary)
{
    Screen s;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "年"_sj;   // 80 bytes
    TView t;
    t.tsay(1, 1, text.c_str());
    // 78 bytes are 39 whole characters; a 79th byte would be the first half of the fortieth.
    EXPECT_EQ(std::strlen(t.tv_text.data()), 78u);
    EXPECT_EQ(std::string(t.tv_text.data()), text.substr(0, 78));
    // A short text after a long one must end at its own terminator, with none of the old text
    // showing.
    t.tsay(1, 2, "abc");
    EXPECT_STREQ(t.tv_text.data(), "abc");
}

TEST(TViewTest, OutputStepUsesTheFieldsAsSet)
{
    Screen s;
    TView t;
    t.tgetc(12);
    t.tgetw(5);
    // tsay without arguments works from the fields alone: code 12 gives the 42 sequence, and width
    // 5 less 2 bytes gives three blanks.
    std::strcpy(t.tv_text.data(), "ab");
    t.tv_x = 30;
    t.tv_y = 10;
    ConsoleCapture cap;
    t.tsay();
    EXPECT_EQ(cap.str(), "\x1b[42mab   ");
}

} // namespace
