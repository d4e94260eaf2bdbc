// The formatted reads of the program's files, and the places they report.
#include <gtest/gtest.h>

#include <string>

#include "formats/environment.h"
#include "formats/recordfiles.h"
#include "formats/textscan.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;
using namespace std::string_literals;

namespace {

TEST(TextScan, IntegersReadWithBasePrefixesAndStopAtTheFirstNonNumber)
{
    formats::ByteBuffer buf("12 -7\r\n010 0x1F 0X10\t 08 99999 zz 5");
    formats::TextScan in(buf);
    std::int16_t v = -1;
    const std::int16_t expect[] = {12, -7, 8, 31, 16, 0, 8};   // "08": octal 0, then 8
    for (const std::int16_t e : expect) {
        ASSERT_TRUE(in.read_int(v));
        EXPECT_EQ(v, e);
    }
    v = 42;
    EXPECT_FALSE(in.read_int(v));   // 99999 is beyond 16 bits
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(in.read_int(v));   // and reading has stopped
    EXPECT_EQ(v, 42);
}

TEST(TextScan, WordsAndLinesKeepTheirBytesAndNulSeparatesWords)
{
    const std::string text = "  \r\n長い単語です"_sj + "\0\0next\r\nline one\r\nlast"s;
    formats::ByteBuffer buf(text);
    formats::TextScan in(buf, 6);
    std::string w;
    ASSERT_TRUE(in.read_word(w));
    EXPECT_EQ(w, "長い単"_sj);                       // 6 bytes kept
    EXPECT_EQ(in.last().end - in.last().begin, 12u);   // of a word of 12
    ASSERT_TRUE(in.read_word(w));
    EXPECT_EQ(w, "next");
    in.skip_lines(1);
    ASSERT_TRUE(in.read_line(w));
    EXPECT_EQ(w, "line o");   // without its CR, cut to what is kept
    ASSERT_TRUE(in.read_line(w));
    EXPECT_EQ(w, "last");
    EXPECT_TRUE(in.at_end());
    EXPECT_FALSE(in.read_word(w));
    EXPECT_FALSE(in.ok());
}

// Lines are numbered as an editor shows them, whichever line end ends them.
TEST(TextScan, PlacesGiveTheLineAndBytesOfEachItem)
{
    const std::string text = "a\r\nbb\rccc\n\n dd\r\n";
    formats::ByteBuffer buf(text);
    formats::TextScan in(buf);
    struct Want { const char* word; int line; std::size_t begin; };
    for (const Want want : {Want{"a", 1, 0}, Want{"bb", 2, 3}, Want{"ccc", 3, 6}, Want{"dd", 5, 12}}) {
        std::string w;
        ASSERT_TRUE(in.read_word(w));
        EXPECT_EQ(w, want.word);
        EXPECT_EQ(in.last().line, want.line) << want.word;
        EXPECT_EQ(in.last().begin, want.begin) << want.word;
    }
    std::string w;
    EXPECT_FALSE(in.read_word(w));
    EXPECT_EQ(in.lines(), 5);   // the final line end starts no line
}

TEST(Environment, ReadsUpToEightValuesAndWritesEightLines)
{
    formats::ByteBuffer short_file("1 0 1\r\nx 2");
    const formats::EnvironmentRead r = formats::read_environment(short_file);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.values[2], 1);
    EXPECT_EQ(r.stop.line, 2);
    formats::ByteBuffer long_file("1 2 3 4 5 6 7 8 9");
    EXPECT_EQ(formats::read_environment(long_file).count, 8);
    EXPECT_EQ(formats::write_environment({1, 0, 0, 1, -2, 0, 0, 3}), "1\r\n0\r\n0\r\n1\r\n-2\r\n0\r\n0\r\n3\r\n");
}

TEST(RecordFiles, InformationItemsStopAtTheFirstUnreadableOne)
{
    const std::string file = "Taro\r\n22\r\n題名\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n"_sj;
    formats::ByteBuffer good(file);
    const formats::InformationRead r = formats::read_information(good);
    EXPECT_EQ(r.items, 7);
    EXPECT_EQ(r.format, 22);
    EXPECT_EQ(r.data_file.text, "kotoden.dat");
    EXPECT_EQ(r.score_files[2].at.line, 7);
    const std::string nul = "Taro\r\n\0 22\r\ntitle"s;
    formats::ByteBuffer bad(nul);
    const formats::InformationRead b = formats::read_information(bad);
    EXPECT_EQ(b.items, 1);   // a number read stops at a NUL
    EXPECT_EQ(b.stop.line, 2);
}

TEST(RecordFiles, ScoresAreReadInPairsUpToTheCount)
{
    formats::ByteBuffer buf("1 2\r\n3 4\r\n5 6\r\n");
    const formats::ScoresRead r = formats::read_scores(buf, 2);
    ASSERT_EQ(r.values.size(), 4u);
    EXPECT_EQ(r.values[3].value, 4);
    EXPECT_EQ(r.values[3].at.line, 2);
    const std::int16_t asked[] = {0, 12}, streak[] = {0, -1};
    EXPECT_EQ(formats::write_scores(asked, streak), "0 0\r\n12 -1\r\n");
}

TEST(RecordFiles, AScoreFileNameMustBeARecordFileOfTheFolder)
{
    for (const char* ok : {"arabc.rec", "ARABC.REC", "x.Rec"}) EXPECT_TRUE(formats::score_file_name_ok(ok)) << ok;
    for (const char* bad : {".rec", ".x.rec", "../a.rec", "a/b.rec", "arabc.dat", "arabcdefghi.rec"})
        EXPECT_FALSE(formats::score_file_name_ok(bad)) << bad;
}

} // namespace
