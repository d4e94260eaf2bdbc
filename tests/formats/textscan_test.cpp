// The formatted reads of the program's files, and the places they report.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/environment.h"
#include "formats/questiondata.h"
#include "formats/recordfiles.h"
#include "formats/textscan.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// Checks, on small texts held in memory, how the formats readers split bytes into numbers, words
// and lines, and which line numbers and byte offsets they report. The first tests drive the
// scanner and the line splitter directly; the later ones go through the readers of question data,
// environment, information and score files, and through two of the writers. A scanner or line
// source keeps its position from call to call, so expected values stand in reading order and one
// item taken wrongly shifts those after it.
TEST(TextScan, IntegersReadWithBasePrefixesAndStopAtTheFirstNonNumber)
{
    const std::string_view buf("12 -7\r\n010 0x1F 0X10\t 08 99999 zz 5");
    formats::TextScan in(buf);
    std::int16_t v = -1;
    const std::int16_t expect[] = {12, -7, 8, 31, 16, 0, 8};   // "08": octal 0, then 8
    for (const std::int16_t e : expect) {
        ASSERT_TRUE(in.read_int(v));
        EXPECT_EQ(v, e);
    }
    // A value no earlier read gave, so the checks below show that a failed read leaves the
    // caller's variable alone.
    v = 42;
    EXPECT_FALSE(in.read_int(v));   // 99999 is beyond 16 bits
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(in.read_int(v));   // and reading has stopped
    EXPECT_EQ(v, 42);
}

TEST(TextScan, WordsAndLinesKeepTheirBytesAndNulSeparatesWords)
{
    const std::string text = "  \r\n長い単語です"_sj + "\0\0next\r\nline one\r\nlast"s;
    const std::string_view buf(text);
    // The limit of 6 cuts what is stored, not what is consumed: the first word is six characters
    // of two bytes each, so three are kept, yet the scan moves past all 12 bytes.
    formats::TextScan in(buf, 6);
    std::string w;
    ASSERT_TRUE(in.read_word(w));
    EXPECT_EQ(w, "長い単"_sj);                       // 6 bytes kept
    EXPECT_EQ(in.last().end - in.last().begin, 12u);   // of a word of 12
    ASSERT_TRUE(in.read_word(w));
    EXPECT_EQ(w, "next");
    // Reading "next" leaves the scan before that line's CR LF, so skipping one line lands on "line
    // one" and not on "last".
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
    const std::string_view buf(text);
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

// The same text as an editor shows its lines, and as a UTF-8 source is read (at LF only).
TEST(TextLines, SplitAsAnEditorOrAtLfWithTheirEndsWordsAndPlaces)
{
    // The lone CR at byte 11 and the CR CR LF at bytes 15 to 17 are where the two ways of
    // splitting differ. Elsewhere they must agree.
    const std::string text = "a b\r\n\tc\0d\ve\rf\ng\r\r\nlast"s;
    using E = formats::LineEnd;
    struct Want { std::string_view text; E end; std::size_t begin; std::vector<std::string_view> words; };
    // After "g" the first CR ends a line by itself, and the CR LF left over ends an empty line at
    // byte 16. A NUL stays inside a word here, unlike in TextScan's word reads, while a vertical
    // tab separates words.
    const std::vector<Want> editor = {{"a b", E::CrLf, 0, {"a", "b"}},
                                      {"\tc\0d\ve"sv, E::Cr, 5, {"c\0d"sv, "e"}},
                                      {"f", E::Lf, 12, {"f"}},
                                      {"g", E::Cr, 14, {"g"}},
                                      {"", E::CrLf, 16, {}},
                                      {"last", E::None, 18, {"last"}}};
    // With breaks at LF only, a CR directly before the LF belongs to the line end and any other CR
    // is text, so it stays in the words "e\rf" and "g\r".
    const std::vector<Want> lf = {{"a b", E::CrLf, 0, {"a", "b"}},
                                  {"\tc\0d\ve\rf"sv, E::Lf, 5, {"c\0d"sv, "e\rf"}},
                                  {"g\r", E::CrLf, 14, {"g\r"}},
                                  {"last", E::None, 18, {"last"}}};
    for (const auto& [breaks, want] : {std::pair{formats::TextLines::Breaks::editor, editor},
                                       std::pair{formats::TextLines::Breaks::lf, lf}}) {
        formats::TextLines lines(text, breaks);
        formats::TextLine l;
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_TRUE(lines.next(l)) << i;
            EXPECT_EQ(l.text, want[i].text) << i;
            EXPECT_EQ(l.end, want[i].end) << i;
            EXPECT_EQ(l.at.line, static_cast<int>(i) + 1);
            EXPECT_EQ(l.at.begin, want[i].begin) << i;
            // The end offset leaves out the line end: the first line covers bytes 0 to 3, and the
            // next begins at 5.
            EXPECT_EQ(l.at.end, want[i].begin + want[i].text.size()) << i;
            EXPECT_EQ(l.words, want[i].words) << i;
        }
        EXPECT_FALSE(lines.next(l));
        EXPECT_EQ(lines.lines(), static_cast<int>(want.size()));
    }
    formats::TextLines none("");
    formats::TextLine l;
    EXPECT_FALSE(none.next(l));
}

// The counts are each the first word of its line, read whole by the integer grammar; the
// records follow the header, each after the separator lines.
TEST(QuestionLines, CountsPlaceTheRecordsAndAWordNotReadWholeIsNoCount)
{
    using R = formats::QuestionLine::Role;
    {
        const std::string source = "t1\nt2\n2 x\nera\nera\n1\nregion\n\n0 1 010\ny e\n";
        formats::QuestionLines lines(source, formats::TextLines::Breaks::lf, 1);
        formats::QuestionLine q;
        std::vector<std::pair<R, int>> roles;
        while (lines.next(q)) {
            roles.emplace_back(q.role, q.at);
            const auto count = q.line.at.line == 3 ? formats::QuestionLine::Count::eras
                               : q.line.at.line == 6 ? formats::QuestionLine::Count::regions
                                                     : formats::QuestionLine::Count::none;
            EXPECT_EQ(q.count, count) << q.line.at.line;
            if (q.role == R::record && q.at == 1) {
                EXPECT_EQ(q.record, 1);
                EXPECT_EQ(q.numbers[1].value, 1);
                EXPECT_EQ(q.numbers[2].value, 8);   // octal
                EXPECT_EQ(q.numbers[2].base, 8);
            }
        }
        EXPECT_EQ(lines.eras(), 2);
        EXPECT_EQ(lines.regions(), 1);
        EXPECT_EQ(lines.header(), 7);
        const std::vector<std::pair<R, int>> want = {{R::header, 0}, {R::header, 0}, {R::header, 0}, {R::header, 0},
                                                     {R::header, 0}, {R::header, 0}, {R::header, 0},
                                                     {R::separator, 0}, {R::record, 1}, {R::record, 2}};
        EXPECT_EQ(roles, want);
    }
    // Each fails in its own way: 8 is no octal digit, 0x has no digits after it, 12abc has a tail,
    // -1 is negative, the empty line has no word, and 99999 does not fit 16 bits. Without a count
    // the header's end is unknown, so every line stays a header line.
    for (const char* count : {"08", "0x", "12abc", "-1", "", "99999"}) {
        const std::string file = "t1\r\nt2\r\n" + std::string(count) + "\r\nera\r\n";
        formats::QuestionLines lines(file, formats::TextLines::Breaks::editor, 0);
        formats::QuestionLine q;
        while (lines.next(q)) EXPECT_EQ(q.role, R::header);
        EXPECT_FALSE(lines.counted()) << count;
        EXPECT_EQ(lines.eras(), -1) << count;
    }
    // After the 300th record the lines are the program's to ignore.
    std::string file = "t\r\nt\r\n0\r\n0\r\n";
    // With both counts 0 the header is just the four lines above, and no separators are asked for,
    // so the one extra line is the first past the last record.
    for (int i = 0; i < formats::kQuestions * formats::kRecordLines + 1; ++i) file += "w\r\n";
    formats::QuestionLines lines(file, formats::TextLines::Breaks::editor, 0);
    formats::QuestionLine q;
    while (lines.next(q)) {}
    // The loop ended on a failed call, so this also relies on that call leaving the last line in
    // q.
    EXPECT_EQ(q.role, R::after);
}

TEST(Environment, ReadsUpToEightValuesAndWritesEightLines)
{
    const std::string_view short_file("1 0 1\r\nx 2");
    const formats::EnvironmentRead r = formats::read_environment(short_file);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.values[2], 1);
    EXPECT_EQ(r.stop.line, 2);
    // The ninth value is left unread: the count stops at eight.
    const std::string_view long_file("1 2 3 4 5 6 7 8 9");
    EXPECT_EQ(formats::read_environment(long_file).count, 8);
    EXPECT_EQ(formats::write_environment({1, 0, 0, 1, -2, 0, 0, 3}), "1\r\n0\r\n0\r\n1\r\n-2\r\n0\r\n0\r\n3\r\n");
}

TEST(RecordFiles, InformationItemsStopAtTheFirstUnreadableOne)
{
    const std::string file = "Taro\r\n22\r\n題名\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n"_sj;
    const std::string_view good(file);
    const formats::InformationRead r = formats::read_information(good);
    EXPECT_EQ(r.items, 7);
    EXPECT_EQ(r.format, 22);
    EXPECT_EQ(r.data_file.text, "kotoden.dat");
    EXPECT_EQ(r.score_files[2].at.line, 7);
    // A word read would step over this NUL as a separator, but the format code is read as a
    // number, so only the player's name counts as read.
    const std::string nul = "Taro\r\n\0 22\r\ntitle"s;
    const std::string_view bad(nul);
    const formats::InformationRead b = formats::read_information(bad);
    EXPECT_EQ(b.items, 1);   // a number read stops at a NUL
    EXPECT_EQ(b.stop.line, 2);
}

TEST(RecordFiles, ScoresAreReadInPairsUpToTheCount)
{
    const std::string_view buf("1 2\r\n3 4\r\n5 6\r\n");
    // The count is in pairs, so 2 gives four values in file order and the third line is not read.
    // Index 3 is the second number of the second pair.
    const formats::ScoresRead r = formats::read_scores(buf, 2);
    ASSERT_EQ(r.values.size(), 4u);
    EXPECT_EQ(r.values[3].value, 4);
    EXPECT_EQ(r.values[3].at.line, 2);
    // The writer takes the two columns apart and joins them by index, one question to a line.
    const std::int16_t asked[] = {0, 12}, streak[] = {0, -1};
    EXPECT_EQ(formats::write_scores(asked, streak), "0 0\r\n12 -1\r\n");
}

TEST(RecordFiles, AScoreFileNameMustBeARecordFileOfTheFolder)
{
    // The extension matches in any letter case.
    for (const char* ok : {"arabc.rec", "ARABC.REC", "x.Rec"}) EXPECT_TRUE(formats::score_file_name_ok(ok)) << ok;
    // Refused in turn: no name before the extension, a leading dot, a path out of the folder, a
    // path into another folder, another extension, and a name that is too long.
    for (const char* bad : {".rec", ".x.rec", "../a.rec", "a/b.rec", "arabc.dat", "arabcdefghi.rec"})
        EXPECT_FALSE(formats::score_file_name_ok(bad)) << bad;
}

} // namespace
