/*
 * Builds stroke font files as text, writes them to a fresh directory and loads them through
 * StrokeFont. One test checks the decoded strokes, the glyph extents and the range of character
 * codes. The other checks that malformed files are refused and leave no glyph behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "machine/fonts.h"
#include "support/files.h"

namespace {

using Points = std::vector<std::vector<std::pair<int, int>>>;

Points strokes_of(const machine::StrokeGlyph& g) {
    Points out;
    for (const auto& s : g.strokes) {
        out.emplace_back();
        for (const auto& p : s) out.back().emplace_back(p.x, p.y);
    }
    return out;
}

// A font file of 95 glyphs: the given ones for '!' and 'A', one point at the origin elsewhere.
std::string font_text(const std::string& bang, const std::string& a, const std::string& eol = "\n") {
    std::string t;
    for (int c = 32; c < 127; ++c) {
        if (c == '!') t += bang;
        else if (c == 'A') t += a;
        else t += "12345  2JZRR";
        t += eol;
    }
    return t;
}

bool load(const std::string& text, machine::StrokeFont& font) {
    const std::string path = (ktdtest::fresh_dir("stroke_font") / "font.jhf").string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // load opens the path.
    std::ofstream(path, std::ios::binary) << text;
    return font.load(path);
}

TEST(StrokeFont, PenUpsSplitStrokesAndPairsRunOnOverLines) {
    // '!': pairs JZ | RR RS | pen up twice | ST SU, continued on the next line; 'A' gives the
    // letters' extent.
    const std::string bang = "    2  7JZRRRS R\n RSTSU";
    // Each letter counts from 'R': RI is (0, -9) and RY is (0, 7), which become top and bottom.
    const std::string a = "   33  3GMRIRY";
    // Only the line ends after each glyph vary; the break inside '!' stays a bare LF.
    for (const char* eol : {"\n", "\r\n"}) {
        machine::StrokeFont font;
        ASSERT_TRUE(load(font_text(bang, a, eol), font)) << "line ends " << (eol[1] ? "CR LF" : "LF");
        const machine::StrokeGlyph* g = font.glyph('!');
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->left, -8);
        EXPECT_EQ(g->right, 8);
        EXPECT_EQ(strokes_of(*g), (Points{{{0, 0}, {0, 1}}, {{1, 2}, {1, 3}}}));
        EXPECT_EQ(font.glyph(' ')->strokes.size(), 1u);
        EXPECT_EQ(strokes_of(*font.glyph('A')), (Points{{{0, -9}, {0, 7}}}));
        EXPECT_EQ(font.top(), -9);
        EXPECT_EQ(font.bottom(), 7);
        EXPECT_EQ(font.glyph(127), nullptr);
        EXPECT_EQ(font.glyph(31), nullptr);
    }
}

TEST(StrokeFont, DamagedFilesAreRefused) {
    const std::string a = "   33  2JZRR";
    const struct { const char* what; std::string text; } cases[] = {
        {"no pairs at all", font_text("    2  0", a)},
        {"a count that is not a number", font_text("    2  xJZRR", a)},
        {"fewer pairs than counted", font_text("    2  4JZRR", a).substr(0, 25)},
        {"94 glyphs", font_text("    2  2JZRR", a).substr(13)},
    };
    // A filler glyph takes 13 characters with its line end, so substr(0, 25) ends '!' after two of
    // its four pairs, and substr(13) drops the space glyph.
    for (const auto& c : cases) {
        machine::StrokeFont font;
        EXPECT_FALSE(load(c.text, font)) << c.what;
        EXPECT_EQ(font.glyph('!'), nullptr) << c.what;
    }
}

} // namespace
