// The question-data tool, run as a subprocess on files made here.
//
// A "…"_sj literal is the Shift-JIS text of a data file, and u8 literals give the UTF-8
// of a source.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formats/question_sheet.h"
#include "formats/class_page.h"
#include "formats/inflate.h"
#include "support/process.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

namespace fs = std::filesystem;

// Under C++20 a u8 literal is an array of char8_t, which does not convert to std::string. Reading
// those bytes through a char pointer is allowed by the aliasing rules, and the terminating zero
// ends the copy.
std::string from_u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A text in both encodings: the data file's and the source's.
struct Both {
    // Both members hold the same text, one per encoding. Texts are built by joining Both values
    // with operator+, which extends the two members together, so neither encoding can fall behind
    // the other.
    std::string sjis, utf8;
};
Both operator+(const Both& a, const Both& b) { return {a.sjis + b.sjis, a.utf8 + b.utf8}; }
// Plain ASCII has the same bytes in Shift-JIS and UTF-8, so one string serves for both members. A
// text with other characters must go through BOTH instead.
Both ascii(const std::string& s) { return {s, s}; }
// The empty literal beside s gives the joined literal its _sj suffix, and u8##s pastes the prefix
// onto the token itself. The argument must therefore be a string literal, never a variable;
// numbers made at run time are added with ascii().
#define BOTH(s) Both{s ""_sj, from_u8(u8##s)}

// What a page's question element holds: its base64 decoded and inflated ("?" when it
// is not a page with that element, or does not decode).
std::string questions_in(const std::string& page)
{
    const std::size_t at = page.find(ktdtool::kQuestionElement);
    if (at == std::string::npos)
        return "?";
    const std::size_t start = at + ktdtool::kQuestionElement.size();
    // The data runs up to the next closing script tag. Without one, find gives npos, and the huge
    // length makes substr take the rest of the page, which then normally fails at the first
    // character that is no base64 digit.
    const std::string text = page.substr(start, page.find("</script>", start) - start);
    static constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string packed;
    // v collects six bits per digit and bits counts those not yet written out. For "YWJj", Y is 24
    // and W is 22: after both, v is 24 * 64 + 22 = 1558 with 12 bits waiting, and 1558 >> 4 = 97
    // gives 'a', leaving 4 bits. At most 12 bits ever wait, so the old high bits that v sheds as
    // it wraps do not matter.
    unsigned v = 0;
    int bits = 0;
    for (const char c : text) {
        // Padding ends the data. Bits still waiting at this point are filler and are dropped.
        if (c == '=')
            break;
        const std::size_t d = digits.find(c);
        if (d == std::string_view::npos)
            return "?";
        v = v << 6 | static_cast<unsigned>(d);
        // The shift uses bits after eight have been taken off, so the same expression picks the
        // oldest waiting byte and records that it is gone. The shift binds tighter than the mask,
        // which removes bits already written.
        if ((bits += 6) >= 8)
            packed += static_cast<char>(v >> (bits -= 8) & 0xFF);
    }
    std::string out;
    // Data that decodes as base64 but does not inflate also yields "?", so a comparison with the
    // expected question bytes fails instead of crashing.
    return host::zip::inflate(packed, 1 << 24, out) ? out : "?";
}

Both repeat(const Both& b, int n)
{
    Both out;
    for (int i = 0; i < n; ++i)
        out = out + b;
    return out;
}

// dat_line, src_line and source_lines count from this number. A change to the header that
// question_file builds must change it too, or the planted faults land in the wrong lines.
constexpr int kHeaderLines = 28;   // 2 titles, the era count, 21 eras, the region count, 3 regions

// Line numbers (1-based) of record k (1-based) line n in the data file and in the source.
int dat_line(int record, int n) { return kHeaderLines + 4 * (record - 1) + n; }
// A source record takes five lines, the empty one in front being n = 0: src_line(3, 0) is 28 + 10
// + 1 = 39 and src_line(3, 2) is 41. In the data file a record takes four, so dat_line(57, 2) is
// 28 + 224 + 2 = 254. There n = 0 names the last line before the record and n = 5 the first one
// after it.
int src_line(int record, int n) { return kHeaderLines + 5 * (record - 1) + 1 + n; }

// A well-formed question file of 300 short records, line by line, without the empty
// lines of the source. It uses half-width katakana, a backslash and characters whose
// second byte is 0x5C, which a careless conversion breaks.
std::vector<Both> question_file()
{
    // The count 21 has to match the names that follow it: BC here and the twenty centuries 1C to
    // 20C from the loop below.
    std::vector<Both> lines = {BOTH("トキノワタリ帖　試験用の問題集"), BOTH("表示ソフト ｶﾀｶﾅ \\ ~"), ascii("21"),
                               ascii("BC")};
    for (int c = 1; c <= 20; ++c)
        lines.push_back(ascii(std::to_string(c) + "C"));
    lines.push_back(ascii("3"));
    lines.push_back(BOTH("ヨーロッパ"));
    lines.push_back(BOTH("西アジア"));
    lines.push_back(BOTH("東アジア"));
    // The remainders keep each number inside its list: eras 0 to 20, regions 0 to 2, importance 0
    // or 1. The record number goes into the year, the event, the question, the answer and the
    // wrong choices. No wrong choice equals its answer and no answer stands in its event, since
    // either would bring a warning and spoil the counts the tests expect.
    for (int q = 0; q < 300; ++q) {
        const Both n = ascii(std::to_string(q + 1));
        // Record k is built with q = k - 1, so record 1 begins with "0 0 0" and record 22 starts
        // again at era 0.
        lines.push_back(ascii(std::to_string(q % 21) + ' ' + std::to_string(q % 3) + ' ' + std::to_string(q % 2)));
        lines.push_back(n + ascii(" ") + BOTH("出来事") + n);
        lines.push_back(BOTH("第") + n + BOTH("問の答えとなる表現は何か") + ascii(" ") + BOTH("答え") + n);
        // Single half-width blanks part the four wrong choices, so the line holds exactly four
        // words.
        lines.push_back(BOTH("誤") + n + BOTH("甲 誤") + n + BOTH("乙 誤") + n + BOTH("丙 誤") + n + BOTH("丁"));
    }
    return lines;
}

std::vector<std::string> sjis_lines(const std::vector<Both>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.sjis);
    return out;
}

// With final_end false the last line gets no line end, which makes a file that stops in the middle
// of a line. No lines at all give an empty string either way.
std::string join(const std::vector<std::string>& lines, const char* end, bool final_end = true)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i + 1 < lines.size() || final_end)
            out += lines[i] + end;
        else
            out += lines[i];
    return out;
}

// The source: the same lines in UTF-8 with one empty line before each of the 300 records.
std::vector<std::string> source_lines(const std::vector<Both>& lines)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // r counts from the first record line. An empty line goes in where r is a multiple of 4,
        // first at index 28. The bound on r / 4 stops this after record 300, so any line from
        // index 1228 on would be copied without one. The 1228 lines of question_file become 1528.
        const auto r = static_cast<int>(i) - kHeaderLines;
        if (r >= 0 && r % 4 == 0 && r / 4 < 300)
            out.emplace_back();
        out.push_back(lines[i].utf8);
    }
    return out;
}

struct ToolRun {
    // The exit status, or -1 when the tool did not exit by itself. As the tests expect only 0, 1
    // or 2, a crash cannot pass for a refusal.
    int status;
    std::string output;   // stdout and stderr
};

ToolRun run_tool(const std::vector<std::string>& args)
{
    ktdtest::Command c;
    c.argv = {KTD_DATA_TOOL};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    // Messages and summary arrive in one string, so a test can search or compare the whole output
    // without knowing which stream a line went to.
    c.merge_err = true;
    const ktdtest::Ran r = ktdtest::run(c);
    return {r.exited ? r.status : -1, r.out};
}

// Each test gets a directory of its own, which TearDown removes with its contents. Tests may
// therefore use fixed file names, and some count the directory's entries to show that the tool
// left nothing behind.
class KtdDataTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable string,
        // and dir_ can be set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "ktd-data-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before a tool started with the returned path reads them. An existing file of that name
        // is replaced.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    // A file that cannot be opened reads as an empty string. Where the difference matters, the
    // tests ask fs::exists.
    static std::string read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ToolRun check(const std::vector<std::string>& lines, const char* end = "\r\n")
    {
        // Each call writes q.dat anew, so a test can check one variant after another in the same
        // directory.
        return run_tool({"check", write("q.dat", join(lines, end))});
    }

    fs::path dir_;
};

TEST_F(KtdDataTool, WellFormedFileIsClean)
{
    const ToolRun r = check(sjis_lines(question_file()));
    EXPECT_EQ(r.status, 0) << r.output;
    // The whole output is compared, not searched, so any extra line fails the test. This result is
    // also the baseline for the planted faults: an error found later comes from the change made to
    // this file.
    EXPECT_EQ(r.output, path("q.dat") + ": 0 errors, 0 warnings\n");
}

// Each planted fault is reported as an error on its line, and nothing else is.
TEST_F(KtdDataTool, ReportsEachPlantedFaultWithItsLine)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. They change the
        // Shift-JIS lines in place; the vector counts from 0 and dat_line from 1, hence the - 1 in
        // the indexes.
        void (*plant)(Lines&);
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"23rd era", [](Lines& l) { l[2] = "23", l.insert(l.begin() + 24, {"21C", "22C"}); }, 3,
         "the number of eras is 23; it must be 1 to 22 (the 23rd era is on line 26)"},
        {"5-digit year", [](Lines& l) { l[dat_line(57, 2) - 1] = "12345 event"; }, dat_line(57, 2),
         "record 57: the year '12345' has 5 digits; at most 4 are allowed"},
        {"three choices", [](Lines& l) { l[dat_line(10, 4) - 1] = "one two three"; }, dat_line(10, 4),
         "record 10: the line of wrong choices holds 3 words; it needs exactly four"},
        {"36-byte event", [](Lines& l) { l[dat_line(11, 2) - 1] = "11 " + repeat(BOTH("あ"), 18).sjis; },
         dat_line(11, 2),
         "record 11: the event '" + repeat(BOTH("あ"), 18).utf8 + "' is 36 bytes long; at most 34 bytes are allowed"},
        {"missing record", [](Lines& l) { l.resize(l.size() - 4); }, dat_line(300, 0),
         "the file ends at line 1224 after 299 records; there must be exactly 300 (1 missing)"},
        {"truncated last record", [](Lines& l) { l.pop_back(); }, dat_line(300, 3),
         "the file ends at line 1227 inside record 300, which has only 3 lines of its 4"},
        {"region beyond the list", [](Lines& l) { l[dat_line(2, 1) - 1] = "0 3 0"; }, dat_line(2, 1),
         "record 2: the region number 3 is not 0 (Europe), 1 (West Asia) or 2 (East Asia)"},
        {"era beyond the list", [](Lines& l) { l[dat_line(3, 1) - 1] = "21 0 1"; }, dat_line(3, 1),
         "record 3: the era number 21 is not in the list of eras (0 to 20)"},
        {"missing event", [](Lines& l) { l[dat_line(4, 2) - 1] = "400"; }, dat_line(4, 2),
         "record 4: the second line holds only '400'"},
        {"two numbers", [](Lines& l) { l[dat_line(5, 1) - 1] = "3 1"; }, dat_line(5, 1),
         "record 5: the first line needs three numbers (era, region, importance) but holds 2"},
        {"octal-looking count", [](Lines& l) { l[24] = "03"; }, 25,
         "the number of regions '03' starts with 0; write it without leading zeros"},
        {"era name with a blank", [](Lines& l) { l[4] = "1 C"; }, 5,
         "the name of era number 1 must be one word without blanks"},
        {"byte not Shift-JIS", [](Lines& l) { l[dat_line(3, 3) - 1] += "\x80"; }, dat_line(3, 3),
         "the byte 80 after '"},
        {"undefined code", [](Lines& l) { l[dat_line(6, 3) - 1] += "\x85\x40"; }, dat_line(6, 3),
         "the code 85 40 after '"},
        {"long sentence", [](Lines& l) { l[dat_line(7, 3) - 1] = std::string(100, 's') + " answer"; },
         dat_line(7, 3), "record 7: the question sentence is 100 bytes long; at most 99"},
        {"long choice line", [](Lines& l) { l[dat_line(8, 4) - 1] = std::string(30, 'a') + ' ' + std::string(30, 'b') +
                                                                    ' ' + std::string(30, 'c') + ' ' + std::string(30, 'd'); },
         dat_line(8, 4), "record 8: the line of wrong choices is 123 bytes long; at most 119"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one fault from carrying over into the next.
        Lines lines = sjis_lines(question_file());
        c.plant(lines);
        const ToolRun r = check(lines);
        EXPECT_EQ(r.status, 1);
        // The message is matched from its beginning only, so several cases can leave out its end.
        // The path and line in front tie it to the right place.
        EXPECT_NE(r.output.find(path("q.dat") + ':' + std::to_string(c.line) + ": " + c.message), std::string::npos)
            << r.output;
        // The summary shows that the fault brought no further errors, for example from the records
        // after it being read out of step.
        EXPECT_NE(r.output.find(": 1 error, 0 warnings\n"), std::string::npos) << r.output;
    }
}

TEST_F(KtdDataTool, LineEndsOtherThanCrLfAreOneErrorNamingTheFirst)
{
    // All 1228 lines end wrongly here, yet one error is expected, placed on the first line and
    // giving the total.
    ToolRun r = check(sjis_lines(question_file()), "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(":1: this line ends with a bare LF; the program needs CR LF line ends (1228 lines in all"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(": 1 error, 0 warnings"), std::string::npos) << r.output;

    auto lines = sjis_lines(question_file());
    lines[40] += "\r" + lines[41];
    lines.erase(lines.begin() + 41);
    r = check(lines);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(":41: this line ends with a bare CR"), std::string::npos) << r.output;
}

// Texts that fit the program but look wrong on screen are warnings: exit status 0.
TEST_F(KtdDataTool, ScreenWidthProblemsAreWarnings)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        void (*plant)(Lines&);
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"wide era name", [](Lines& l) { l[3] = "BCE.."; }, 4, "the era name 'BCE..' is 5 bytes long"},
        {"33-byte event", [](Lines& l) { l[dat_line(5, 2) - 1] = "5 " + std::string(33, 'e'); }, dat_line(5, 2),
         "record 5: the event '" "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee" "' is 33 bytes long; the event table"},
        {"31-byte answer", [](Lines& l) { l[dat_line(6, 3) - 1] = "q " + std::string(31, 'a'); }, dat_line(6, 3),
         "record 6: the answer '" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" "' is 31 bytes long"},
        {"choice equal to the answer", [](Lines& l) { l[dat_line(9, 4) - 1] = "答え9 x y z"_sj; }, dat_line(9, 4),
         "record 9: the wrong choice '"},
        {"blank inside the event", [](Lines& l) { l[dat_line(12, 2) - 1] = "12 first second"; }, dat_line(12, 2),
         "record 12: the program ignores ' second' after the event"},
        {"lines after the 300th record", [](Lines& l) { l.push_back("memo"), l.push_back(""); }, dat_line(300, 5),
         "the file goes on after the 300th record with 2 more lines, which the program ignores"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = sjis_lines(question_file());
        c.plant(lines);
        const ToolRun r = check(lines);
        EXPECT_EQ(r.status, 0);
        // The word "warning" stands between the line number and the message, so a problem raised
        // to an error would not match.
        EXPECT_NE(r.output.find(path("q.dat") + ':' + std::to_string(c.line) + ": warning: " + c.message),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(": 0 errors, 1 warning\n"), std::string::npos) << r.output;
    }
}

// The one-question-one-answer screen shows the events beside the question: an answer, or
// its name without a title or regnal number, that can be read in its own event is told.
TEST_F(KtdDataTool, AnswerReadInItsOwnEventIsAWarning)
{
    struct Case {
        const char* name;
        Both event, answer;
        bool told;
        // Left empty when the whole answer is found in the event or when no warning is expected.
        Both shown;   // the stem named after "as", when not the whole answer
    } const cases[] = {
        {"whole answer", BOTH("ソロンの改革"), BOTH("ソロン"), true, {}},
        {"regnal number", BOTH("ルイの親政"), BOTH("ルイ１４世"), true, BOTH("ルイ")},
        {"title of two characters", BOTH("アルフレッドの改革"), BOTH("アルフレッド大王"), true, BOTH("アルフレッド")},
        {"dynasty", BOTH("グプタ様式の美術"), BOTH("グプタ朝"), true, BOTH("グプタ")},
        {"another fact of the event", BOTH("ソロンの改革"), BOTH("ペイシストラトス"), false, {}},
        {"a stem of one character", BOTH("秦の統一"), BOTH("秦王"), false, {}},
        {"bytes across two characters", BOTH("ャA"), BOTH("ア"), false, {}},   // 83 83 41 holds 83 41
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = sjis_lines(question_file());
        // Record 5 is rewritten with the year 5, and its wrong choices stay as built. Its event
        // and answer are then the only source of a warning.
        lines[dat_line(5, 2) - 1] = "5 " + c.event.sjis;
        lines[dat_line(5, 3) - 1] = "question " + c.answer.sjis;
        const ToolRun r = check(lines);
        EXPECT_EQ(r.status, 0) << r.output;
        if (!c.told) {
            EXPECT_NE(r.output.find(": 0 errors, 0 warnings\n"), std::string::npos) << r.output;
            continue;
        }
        // For a whole answer this stays empty, and the "; " in the expected text must then follow
        // the event at once. A message that named a stem needlessly would fail.
        const std::string as = c.shown.utf8.empty() ? std::string() : " as '" + c.shown.utf8 + "'";
        EXPECT_NE(r.output.find(path("q.dat") + ':' + std::to_string(dat_line(5, 3)) + ": warning: record 5: the answer '" +
                                c.answer.utf8 + "' stands in its own event '" + c.event.utf8 + "'" + as + "; "),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(": 0 errors, 1 warning\n"), std::string::npos) << r.output;
    }
}

TEST_F(KtdDataTool, EncodeAndDecodeAreExactInverses)
{
    struct Case {
        const char* name;
        // These are added after source_lines has run, so no empty line is put among them and both
        // files carry them alike.
        std::vector<Both> extra;   // lines after the 300th record, copied as they are
        bool final_end;
        const char* warning;       // the one warning a check of the data file gives, if any
    } const cases[] = {
        {"plain", {}, true, ""},
        {"lines after the last record", {ascii(""), BOTH("メモ：予備の問題"), ascii(""), ascii("x")}, true,
         "the file goes on after the 300th record with 4 more lines"},
        {"no final line end", {}, false, "the last line has no line end"},
    };
    const auto file = question_file();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = source_lines(file);
        auto dat = sjis_lines(file);
        for (const auto& e : c.extra) {
            src.push_back(e.utf8);
            dat.push_back(e.sjis);
        }
        // The source has LF ends and the data file CR LF. Without a final line end, both stop
        // right after their last text, and the conversion has to keep that.
        const std::string source = join(src, "\n", c.final_end), data = join(dat, "\r\n", c.final_end);

        const std::string src_path = write("in.txt", source), dat_path = write("in.dat", data);
        // Both report the warning, alone, at their own input's line.
        const int extra = static_cast<int>(c.extra.size());
        // The parameter file is a path here and hides the vector of lines outside. The warning
        // belongs to the first extra line, or to the last line if there are none: with four extra
        // lines the source has 1532 and the warning names 1529, while the data file has 1232 and
        // it names 1229.
        const auto expect_output = [&](const ToolRun& r, const std::string& file, int lines) {
            if (!*c.warning) {
                // A conversion without warnings prints nothing at all, unlike check, which ends
                // with a summary.
                EXPECT_EQ(r.output, "");
                return;
            }
            const std::string where = file + ':' + std::to_string(extra ? lines - extra + 1 : lines) + ": warning: ";
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the output begins with the warning. The count of line ends below shows that nothing
            // follows it.
            EXPECT_EQ(r.output.rfind(where + c.warning, 0), 0u) << r.output;
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        };
        ToolRun r = run_tool({"encode", src_path, path("out.dat")});
        EXPECT_EQ(r.status, 0) << r.output;
        expect_output(r, src_path, static_cast<int>(src.size()));
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files of Shift-JIS
        // bytes.
        EXPECT_TRUE(read(path("out.dat")) == data);

        // Decode starts from the data file built here and not from the output of encode, so a
        // mistake made alike in both directions cannot cancel out.
        r = run_tool({"decode", dat_path, path("out.txt")});
        EXPECT_EQ(r.status, 0) << r.output;
        expect_output(r, dat_path, static_cast<int>(dat.size()));
        EXPECT_EQ(read(path("out.txt")), source);
    }
}

TEST_F(KtdDataTool, EncodeRefusesCharactersShiftJisCannotHold)
{
    // Kept out of the assertion macros, which quote their arguments in the narrow charset.
    const std::string outside = from_u8(u8"𠮷");
    auto src = source_lines(question_file());
    src[src_line(2, 3) - 1] = outside + from_u8(u8"野家を開いた人物は誰か 答え");
    // The output exists beforehand, so the test can show that a refused run keeps the old contents
    // instead of emptying the file.
    const std::string out = write("out.dat", "old contents");
    const ToolRun r = run_tool({"encode", write("in.txt", join(src, "\n")), out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(path("in.txt") + ':' + std::to_string(src_line(2, 3)) + ": the character '" +
                            outside + "' (U+20BB7) at the start of the line cannot be written in Shift-JIS"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(read(out), "old contents");
    // The two entries are in.txt and out.dat.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "a temporary file was left";
}

TEST_F(KtdDataTool, EncodeRefusesASourceOutOfStructure)
{
    struct Case {
        const char* name;
        void (*change)(std::vector<std::string>&);
        int line;
        const char* message;
    } const cases[] = {
        {"missing empty line", [](std::vector<std::string>& l) { l.erase(l.begin() + src_line(3, 0) - 1); },
         src_line(3, 0), "record 3 must begin with one empty line"},
        {"empty line inside a record", [](std::vector<std::string>& l) { l[src_line(4, 2) - 1].clear(); },
         src_line(4, 2), "this empty line is line 2 of record 4"},
        {"no era count", [](std::vector<std::string>& l) { l[2] = "BC"; }, 3,
         "the number of eras must be a number written with the digits 0-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = source_lines(question_file());
        c.change(src);
        const ToolRun r = run_tool({"encode", write("in.txt", join(src, "\n")), path("new.dat")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(path("in.txt") + ':' + std::to_string(c.line) + ": " + c.message), std::string::npos)
            << r.output;
        // The name is new in this test, so the file's absence shows that a refused source does not
        // leave even an empty output.
        EXPECT_FALSE(fs::exists(path("new.dat")));
    }
}

// A character with two codes (here the NEC row-13 copy of ≒) reads fine, but encode
// writes its usual code; decode says so instead of losing the difference silently.
TEST_F(KtdDataTool, DecodeWarnsAboutCodesThatDoNotComeBack)
{
    auto dat = sjis_lines(question_file());
    dat[0] += "\x87\x90";
    const ToolRun r = run_tool({"decode", write("in.dat", join(dat, "\r\n")), path("out.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find(":1: warning: the character '" + from_u8(u8"≒") +
                            "' is stored with the code 87 90; 'ktd-data encode' writes it back with its usual code 81 E0"),
              std::string::npos)
        << r.output;
}

// Encode and decode check what they would write as check does; with an error they fail
// and leave the output as it was.
TEST_F(KtdDataTool, ConvertWritesNothingThatCheckRejects)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        const char* verb;
        void (*plant)(Lines&);   // on the source (encode) or the data file's lines (decode)
        // 0 stands for an error that belongs to the file as a whole; the message then follows the
        // path without a line number.
        int line;
        std::string message;
    };
    // A source record with its empty line takes five lines, so cutting five from 1528 leaves 1523,
    // which is src_line(299, 4). The sentence of 104 double-byte characters is 208 bytes in the
    // data file, the size the limit is told in, although each takes three bytes in the UTF-8
    // source.
    const Case cases[] = {
        {"10-digit year", "encode", [](Lines& l) { l[src_line(3, 2) - 1] = "1234567890 event"; }, src_line(3, 2),
         "record 3: the year '1234567890' has 10 digits; at most 4 are allowed"},
        {"208-byte sentence", "encode",
         [](Lines& l) { l[src_line(5, 3) - 1] = repeat(BOTH("あ"), 104).utf8 + " answer"; }, src_line(5, 3),
         "record 5: the question sentence is 208 bytes long; at most 99 bytes are allowed"},
        {"empty source", "encode", [](Lines& l) { l.clear(); }, 0, "the file is empty"},
        {"299 records", "encode", [](Lines& l) { l.resize(l.size() - 5); }, src_line(299, 4),
         "the file ends at line " + std::to_string(src_line(299, 4)) + " after 299 records; there must be exactly 300"},
        {"10-digit year", "decode", [](Lines& l) { l[dat_line(3, 2) - 1] = "1234567890 event"; }, dat_line(3, 2),
         "record 3: the year '1234567890' has 10 digits; at most 4 are allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + ": " + c.name);
        const bool encode = std::string(c.verb) == "encode";
        // The input must suit the verb: UTF-8 with LF ends for encode, Shift-JIS with CR LF for
        // decode. A wrong pairing would bring errors other than the planted one.
        Lines lines = encode ? source_lines(question_file()) : sjis_lines(question_file());
        c.plant(lines);
        const std::string in = write("in", join(lines, encode ? "\n" : "\r\n"));
        const std::string out = write("out", "old contents");
        const ToolRun r = run_tool({c.verb, in, out});
        EXPECT_EQ(r.status, 1);
        const std::string where = c.line > 0 ? in + ':' + std::to_string(c.line) : in;
        EXPECT_NE(r.output.find(where + ": " + c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("ktd-data: " + out + " was not written"), std::string::npos) << r.output;
        EXPECT_TRUE(read(out) == "old contents");
        // Only "in" and "out" may be there. Each case writes the same two names again, so the
        // count stays at two through the loop.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "a file was left";
    }
}

// The output may not be the input under any name.
TEST_F(KtdDataTool, ConvertRefusesToWriteOverItsInput)
{
    const std::string dat = join(sjis_lines(question_file()), "\r\n");
    const std::string in = write("k.dat", dat);
    // The directory has to exist for "sub/../k.dat" to lead back to the input.
    fs::create_directory(dir_ / "sub");
    fs::create_symlink(in, dir_ / "link.dat");
    fs::create_hard_link(in, dir_ / "hard.dat");
    // Four names for one file: the same path, a path with a detour, a symbolic link and a hard
    // link. Comparing the text of the paths would catch only the first.
    const std::string outputs[] = {in, path("sub/../k.dat"), path("link.dat"), path("hard.dat")};
    for (const auto& out : outputs) {
        SCOPED_TRACE(out);
        // Encode is given a data file, which is no source for it. The message about replacing the
        // input is still the one expected, so that refusal must not depend on the contents.
        for (const char* verb : {"decode", "encode"}) {
            const ToolRun r = run_tool({verb, in, out});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.output.find("ktd-data: " + out + ": the output would replace " + in), std::string::npos)
                << r.output;
        }
        // Checked after each name, so a run that damaged the input is traced to the name that let
        // it through.
        EXPECT_TRUE(read(in) == dat);
    }
}

// A run of the tool as a child, with its peak memory.
struct MeasuredRun {
    int status;
    std::string output;
    // The child's own peak as reported by the process helper, in KiB, so the limits compared with
    // it must be in KiB too.
    long max_rss_kib;
    double cpu_seconds;
};

#if defined(__SANITIZE_ADDRESS__)
#define KTD_TOOL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test stands on a line of its own because a preprocessor without __has_feature could not
// parse the call, even behind a defined() on the same line.
#define KTD_TOOL_UNDER_ASAN 1
#endif
#endif

MeasuredRun run_measured(const std::vector<std::string>& args)
{
    ktdtest::Command c;
    c.argv = {KTD_DATA_TOOL};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.merge_err = true;
    std::vector<std::string> env;
    // The caller's environment is passed on except for ASAN_OPTIONS. Copying it as well as adding
    // the line below would give the child the variable twice.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0)
            env.emplace_back(*e);
#ifdef KTD_TOOL_UNDER_ASAN
    // Freed memory is held back by the sanitizer and would count as the tool's.
    const char* options = std::getenv("ASAN_OPTIONS");
    // The caller's own options stay in front and the quarantine setting is added after them,
    // parted by a colon.
    env.push_back("ASAN_OPTIONS=" + std::string(options ? options : "") + ":quarantine_size_mb=0");
#else
    // A tool that grows without end fails here instead of taking the machine. (The
    // sanitizer's shadow memory needs far more address space.)
    c.address_limit = 1024L * 1024 * 1024;
#endif
    c.env = env;
    const ktdtest::Ran r = ktdtest::run(c);
    // As in run_tool, -1 stands for a run that did not exit by itself, such as one stopped by a
    // signal.
    return {r.exited ? r.status : -1, r.out, r.peak_kb, r.cpu_s};
}

// A file too large, or endless, is refused before it is read; a file at the limit is
// checked without taking memory per line.
TEST_F(KtdDataTool, InputIsBoundedInSizeAndMemory)
{
    // 1048576 bytes, the number the messages give. The files lie at the limit and one byte beyond
    // it, so a comparison off by one shows up.
    constexpr std::size_t limit = 1024 * 1024;
    // Lengthening an empty file to 1 << 30 = 1073741824 bytes leaves a hole on common file
    // systems, so the test needs no gigabyte of disk.
    ASSERT_EQ(truncate(write("huge.dat", "").c_str(), 1L << 30), 0);
    write("over.dat", std::string(limit + 1, '\r'));
    write("crs.dat", std::string(limit, '\r'));
    // Pairs of a control byte and LF fill the limit exactly with 524288 lines, each at fault.
    // Together with the 524290 errors expected, this is the case where keeping a record per line
    // or per error would cost the most memory.
    std::string controls;
    while (controls.size() < limit)
        controls += "\x01\n";
    write("controls.dat", controls);

    // What the tool takes for a file of a few lines, as built here (a sanitizer adds much).
    write("small.dat", "t\r\nt\r\n1\r\n");
    // Measured with the same settings as the cases, so only what a large input adds is held
    // against the limit below.
    const long base = run_measured({"check", path("small.dat")}).max_rss_kib;

    struct Case {
        std::vector<std::string> args;
        std::string message;
        // A refused file must also cost little processor time. The two files at the limit are read
        // in full and have no time limit.
        bool refused;   // before anything is checked
    } const cases[] = {
        {{"check", path("huge.dat")}, path("huge.dat") + ": the file is 1073741824 bytes long; at most 1048576 bytes",
         true},
        {{"check", "/dev/zero"}, "/dev/zero: the file is more than 1048576 bytes long; at most 1048576 bytes", true},
        {{"decode", "/dev/zero", path("out.txt")}, "/dev/zero: the file is more than 1048576 bytes long", true},
        {{"encode", path("over.dat"), path("out.dat")}, path("over.dat") + ": the file is 1048577 bytes long", true},
        {{"check", path("crs.dat")}, path("crs.dat") + ": 2 errors, 0 warnings", false},
        {{"check", path("controls.dat")}, path("controls.dat") + ": 524290 errors, 0 warnings", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const MeasuredRun r = run_measured(c.args);
        EXPECT_EQ(r.status, 1);
        // A failing case may have over half a million messages, so only the first 2000 bytes are
        // shown.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output.substr(0, 2000);
        // 24 MiB above the small run: room for a file of 1 MiB and some working copies, but not
        // for a growing list of half a million entries.
        EXPECT_LT(r.max_rss_kib, base + 24 * 1024) << "beside " << base << " KiB for a small file";
        if (c.refused) {
            EXPECT_LT(r.cpu_seconds, 2.0);
        }
    }
    EXPECT_FALSE(fs::exists(path("out.txt")) || fs::exists(path("out.dat")));
}

// Status 2 is for a command line that cannot be understood, 1 for a file that cannot be opened.
// After "--" an operand may begin with dashes, so "--frob" is first an unknown option and then a
// file name.
TEST_F(KtdDataTool, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* output;
    } const cases[] = {
        {{}, 2, "ktd-data: missing command"},
        {{"frobnicate"}, 2, "ktd-data: unknown command 'frobnicate'"},
        {{"check"}, 2, "check: missing file operand"},
        {{"encode", "a"}, 2, "encode: missing file operand"},
        {{"check", "a", "b"}, 2, "check: too many operands"},
        {{"check", "--frob"}, 2, "unrecognized option '--frob'"},
        {{"check", "--", "--frob"}, 1, "ktd-data: --frob: cannot open the file"},
        {{"--help"}, 0, "Usage: ktd-data check DATAFILE\n"},
        {{"--version"}, 0, "ktd-data ("},
        {{"check", "/nonexistent/q.dat"}, 1, "ktd-data: /nonexistent/q.dat: cannot open the file"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
}

TEST(KtdDataBundled, BundledQuestionDataIsClean)
{
    // The data file is a product of the build, so the test needs the complete build and not only
    // this program.
    const fs::path dat = fs::path(KTD_BINARY_DIR) / "kotoden.dat";
    ASSERT_TRUE(fs::exists(dat)) << "the build did not make " << dat;
    const ToolRun r = run_tool({"check", dat.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0 errors, 0 warnings"), std::string::npos) << r.output;
    // The source is what a decode of the file gives back.
    const fs::path back = fs::temp_directory_path() / ("ktd-bundled-" + std::to_string(::getpid()) + ".txt");
    // The file lies in the shared temporary directory, outside the fixture, and the process number
    // keeps runs at the same time apart.
    ASSERT_EQ(run_tool({"decode", dat.string(), back.string()}).status, 0);
    std::ifstream a(back, std::ios::binary), b(fs::path(KTD_SOURCE_DIR) / "data" / "kotoden.txt", std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as the declaration
    // of a function.
    const std::string decoded((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string source((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    fs::remove(back);
    EXPECT_TRUE(decoded == source);
}

// ---- spreadsheets and class pages -------------------------------------------------------

// The rows of a sheet written by decode --csv (a BOM, CR LF ends, no quoted cells in the
// bundled data), split into cells.
using Rows = std::vector<std::vector<std::string>>;

// Taken by value because the byte order mark is cut off the copy.
Rows sheet_rows(std::string csv)
{
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    csv.erase(0, 3);
    Rows rows;
    for (std::size_t start = 0; start < csv.size();) {
        // Each row, the last one too, must end with CR LF, since the next start is reckoned from
        // the end found here.
        const std::size_t end = csv.find("\r\n", start);
        const std::string line = csv.substr(start, end - start);
        start = end + 2;
        std::vector<std::string> cells;
        for (std::size_t a = 0;;) {
            // The last cell has no comma after it, and its length then reaches past the line,
            // which substr cuts short. Empty cells are kept: "a,,b" gives three, and a comma at
            // the end gives a last empty one.
            const std::size_t b = line.find(',', a);
            cells.push_back(line.substr(a, b - a));
            if (b == std::string::npos)
                break;
            a = b + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// A sheet as a spreadsheet saves it.
struct Dialect {
    const char* name;
    const char* delimiter;
    const char* line_end;
    bool bom;
    bool quote_all;   // LibreOffice's "quote all text cells"
    int pad;          // empty cells after each row and empty rows at the end, as Excel writes them
};

std::string sheet_text(const Rows& rows, const Dialect& d)
{
    std::string out = d.bom ? "\xEF\xBB\xBF" : "";
    // Only the empty rows at the end use the width. The other rows keep their own lengths, as the
    // rows of titles and lists need not be as long as the questions.
    std::size_t width = 0;
    for (const auto& r : rows)
        width = std::max(width, r.size());
    auto put = [&](const std::vector<std::string>& r) {
        for (std::size_t k = 0; k < r.size(); ++k) {
            if (k > 0)
                out += d.delimiter;
            // Quotes inside a cell are not doubled, so quote_all suits only cells without any.
            // With it off a cell goes out as it is, which lets a test plant a quoted line break or
            // a quote that is never closed.
            out += d.quote_all ? '"' + r[k] + '"' : r[k];
        }
        for (int k = 0; k < d.pad; ++k)
            out += d.delimiter;
        out += d.line_end;
    };
    for (const auto& r : rows)
        put(r);
    // Each row gets the pad delimiters from put as well, so with pad 3 three empty rows follow,
    // each three cells wider than the widest row.
    for (int k = 0; k < d.pad; ++k)
        put(std::vector<std::string>(width, ""));
    return out;
}

class KtdDataSheet : public KtdDataTool {
protected:
    void SetUp() override
    {
        // Must come first, since path() builds on the directory that the base class makes.
        KtdDataTool::SetUp();
        dat_ = path("kotoden.dat");
        ASSERT_EQ(run_tool({"encode", std::string(KTD_SOURCE_DIR) + "/data/kotoden.txt", dat_}).status, 0);
        const ToolRun r = run_tool({"decode", "--csv", dat_, path("kotoden.csv")});
        ASSERT_EQ(r.status, 0) << r.output;
        rows_ = sheet_rows(read(path("kotoden.csv")));
        // Two title rows, two lists, the header and 300 questions. The tests index rows_ directly
        // and rely on this layout.
        ASSERT_EQ(rows_.size(), 305u);
    }
    std::string dat_;
    Rows rows_;
};

TEST_F(KtdDataSheet, EverySpreadsheetDialectEncodesToTheBundledData)
{
    const Dialect dialects[] = {
        {"Excel, CSV UTF-8", ",", "\r\n", true, false, 3},
        {"Excel in a comma-decimal locale", ";", "\r\n", true, false, 0},
        {"Google Sheets, CSV", ",", "\r\n", false, false, 0},
        {"Google Sheets, TSV", "\t", "\r\n", false, false, 0},
        {"LibreOffice, quoted, LF", ",", "\n", false, true, 0},
        {"LibreOffice, semicolon, LF", ";", "\n", true, true, 1},
    };
    const std::string bundled = read(dat_);
    for (const Dialect& d : dialects) {
        SCOPED_TRACE(d.name);
        // The extension follows the delimiter for tabs only. Commas and semicolons both go into a
        // .csv, so the name does not tell them apart.
        const std::string in = write(*d.delimiter == '\t' ? "q.tsv" : "q.csv", sheet_text(rows_, d));
        const ToolRun check = run_tool({"check", in});
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("0 errors, 0 warnings"), std::string::npos) << check.output;
        const ToolRun r = run_tool({"encode", in, path("out.dat")});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(read(path("out.dat")) == bundled);
        // Removed so that the next dialect cannot pass by comparing the output of this one.
        fs::remove(path("out.dat"));
    }
    // decode --csv to a .tsv writes tabs, and that too encodes back.
    ASSERT_EQ(run_tool({"decode", "--csv", dat_, path("back.tsv")}).status, 0);
    EXPECT_NE(read(path("back.tsv")).find("題名\t"), std::string::npos);
    ASSERT_EQ(run_tool({"encode", path("back.tsv"), path("again.dat")}).status, 0);
    EXPECT_TRUE(read(path("again.dat")) == bundled);
}

// Every fault is told at its row and column, and nothing is written.
TEST_F(KtdDataSheet, ErrorsNameTheRowAndTheColumn)
{
    // Row 6 is the first question (rows 1-4 the titles and lists, row 5 the header).
    struct Case {
        const char* name;
        // Changes a copy of the rows. The index counts from 0 and the message from 1: r[8][3] is
        // row 9, column D. A question's record number is its row less 5, so that one is record 4.
        std::function<void(Rows&)> plant;
        // Empty for the missing question, as the sheet as a whole is short and no single cell is
        // at fault.
        std::string where;   // after "FILE: "
        const char* says;
    };
    // Dropping the list of eras moves the header from row 5 to row 4, where that error is
    // expected. Without the last question the rows run from 6 to 304, which makes 299.
    const std::vector<Case> cases = {
        {"era not in the list", [](Rows& r) { r[5][0] = "21C"; }, "row 6, column A", "there is no era named '21C'"},
        {"region not in the list", [](Rows& r) { r[6][1] = "アフリカ"; }, "row 7, column B", "there is no region named 'アフリカ'"},
        {"importance", [](Rows& r) { r[7][2] = "0"; }, "row 8, column C", "the importance is '0'; write 基本 or 発展"},
        {"five-digit year", [](Rows& r) { r[8][3] = "12345"; }, "row 9, column D", "record 4: the year '12345' has 5 digits"},
        {"blank in an event", [](Rows& r) { r[9][4] = "周の 東遷"; }, "row 10, column E", "'周の 東遷' holds a half-width blank"},
        {"long sentence", [](Rows& r) { r[10][5] = std::string(150, 'a'); }, "row 11, column F", "record 6: the question sentence is 150 bytes long; at most 99"},
        {"answer not in Shift-JIS", [](Rows& r) { r[11][6] = "洛邑😀"; }, "row 12, column G", "the character '😀'"},
        {"long third choice", [](Rows& r) { r[12][9] = std::string(40, 'b'); }, "row 13, column J", "record 8: the choice 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb' is 40 bytes long; at most 34"},
        {"empty choice", [](Rows& r) { r[13][10] = ""; }, "row 14, column K", "the 誤答4 of this question is empty"},
        {"twelfth column", [](Rows& r) { r[14].push_back("x"); }, "row 15, column L", "a question has 11 columns"},
        {"line break in a cell", [](Rows& r) { r[15][4] = "\"周の\r\n東遷\""; }, "row 16, column E", "this cell holds a line break"},
        {"saved as Shift-JIS", [](Rows& r) { r[6][4] = "\x8e\x9e\x91\xe3"; }, "row 7, column E",
         "this cell is not UTF-8 text"},
        {"quote never closed", [](Rows& r) { r[16][5] = "\"abc"; }, "row 17, column F", "the quote that opens this cell is never closed"},
        {"header renamed", [](Rows& r) { r[4][6] = "正解"; }, "row 5, column G", "the header row should name column G 答え"},
        {"no era list", [](Rows& r) { r.erase(r.begin() + 2); }, "row 4", "the row 時代一覧 with the names of the eras must come before the header row"},
        {"299 questions", [](Rows& r) { r.pop_back(); }, "", "the sheet has 299 questions (rows 6 to 304)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows = rows_;
        c.plant(rows);
        const std::string in = write("q.csv", sheet_text(rows, {"", ",", "\r\n", true, false, 0}));
        const ToolRun r = run_tool({"encode", in, path("out.dat")});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(in + ": " + (c.where.empty() ? "" : c.where + ": ") + c.says), std::string::npos)
            << r.output;
        EXPECT_FALSE(fs::exists(path("out.dat")));
    }
}

// Quoting: cells holding the delimiter, quotes and blanks at their ends come back as
// they were, in every delimiter.
TEST(QuestionSheet, WrittenCellsReadBackInEveryDelimiter)
{
    formats::QuestionSheet sheet;
    // The first title holds all three delimiters and a pair of quotes, so it needs quoting
    // whichever delimiter is used. The second has blanks at both ends, which reading must not
    // trim.
    sheet.titles = {"題名, \"引用\"; と\tタブ", " 前後に空白 "};
    sheet.eras = {"BC", "1C"};
    sheet.regions = {"欧州"};
    formats::SheetQuestion q;
    q.era = 1;
    q.importance = 1;
    q.texts = {"221", "a,b", "c;d", "\"e\"", "f", "g", "h", "i"};
    sheet.questions = {q, q};
    for (const char delimiter : {',', ';', '\t'}) {
        std::vector<formats::SheetProblem> problems;
        const formats::QuestionSheet back =
            formats::read_question_sheet(formats::write_question_sheet(sheet, delimiter), problems);
        // The message after << is put together only if the check fails, when the vector has an
        // entry, so front() is not called on an empty one.
        EXPECT_TRUE(problems.empty()) << problems.front().message;
        EXPECT_EQ(back.titles, sheet.titles);
        EXPECT_EQ(back.eras, sheet.eras);
        ASSERT_EQ(back.questions.size(), 2u);
        EXPECT_EQ(back.questions[1].texts, q.texts);
        EXPECT_EQ(back.questions[1].era, 1);
        EXPECT_EQ(back.questions[1].importance, 1);
        // Rows count from 1. With two titles, two lists and the header before them, the second
        // question is in row 7.
        EXPECT_EQ(back.questions[1].row, 7);
    }
}

TEST(ClassPage, ReplacesTheQuestionDataAndTheEscapedTitle)
{
    const std::string page = std::string("<html><head><title>トキノワタリ帖</title></head><body>") +
                             std::string(ktdtool::kQuestionElement) + "QUJD</script><script>x</script></body></html>";
    std::string out, error;
    // The literal is split because a hexadecimal escape takes in every hex digit after it, and
    // "\xff" would swallow the "ab". The bytes 01 and FF show that the data need not be text.
    const std::string data = "\x01\xff" "ab" + std::string(300, 'q');
    ASSERT_TRUE(ktdtool::make_class_page(page, data, "3年B組 <世界史> & \"年号\"", out, error)) << error;
    // The title's other characters are written as references: the page stays ASCII alone.
    const std::string head = "<html><head><title>3&#x5E74;B&#x7D44; &lt;&#x4E16;&#x754C;&#x53F2;&gt; &amp; "
                             "&quot;&#x5E74;&#x53F7;&quot;</title></head><body>" +
                             std::string(ktdtool::kQuestionElement);
    const std::string tail = "</script><script>x</script></body></html>";
    EXPECT_EQ(out.substr(0, head.size()), head);
    // A page shorter than its tail would make the subtraction below wrap around and substr throw,
    // so the test stops here first.
    ASSERT_GE(out.size(), head.size() + tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(questions_in(out), data);
    // The 304 bytes of data would take 408 characters of base64 if stored as they are, so staying
    // under 40 proves that they were deflated.
    EXPECT_LT(out.size(), head.size() + tail.size() + 40) << "the questions are not compressed";
    // Joined in one string are "YWJj" with no padding, "YWJjZA==" with two signs, and nothing for
    // the empty input.
    EXPECT_EQ(ktdtool::base64("abc") + ktdtool::base64("abcd") + ktdtool::base64(""), "YWJjYWJjZA==");

    // A page without the element, or with it twice, and a title of two lines are refused.
    EXPECT_FALSE(ktdtool::make_class_page("<title>a</title>", "x", "t", out, error));
    EXPECT_NE(error.find("nowhere"), std::string::npos);
    EXPECT_FALSE(ktdtool::make_class_page(page + page, "x", "t", out, error));
    EXPECT_FALSE(ktdtool::make_class_page(page, "x", "a\nb", out, error));
    // out held the finished page after the first call. Finding it empty shows that a refusal
    // clears it, so a caller cannot write out an older page by mistake.
    EXPECT_TRUE(out.empty());
}

TEST_F(KtdDataSheet, PageCarriesTheCheckedQuestionsOrNothing)
{
    const std::string tmpl = write("built.html", "<title>トキノワタリ帖</title>" + std::string(ktdtool::kQuestionElement) +
                                                     "</script>");
    const std::string csv = path("kotoden.csv");
    ToolRun r = run_tool({"page", csv, "--title", "1組", "--template", tmpl, "--out", path("class.html")});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string made = read(path("class.html"));
    EXPECT_EQ(made.substr(0, made.find(ktdtool::kQuestionElement)), "<title>1&#x7D44;</title>");
    // The input was the sheet, yet the page holds the same bytes as the encoded data file: the
    // questions are converted before they are embedded.
    EXPECT_EQ(questions_in(made), read(dat_));

    // A question file with an error is refused with the messages of check.
    Rows rows = rows_;
    // Index 8 is row 9 and the fourth cell is column D, the year of record 4.
    rows[8][3] = "12345";
    const std::string bad = write("bad.csv", sheet_text(rows, {"", ",", "\n", false, false, 0}));
    r = run_tool({"page", bad, "--title", "1組", "--template", tmpl, "--out", path("bad.html")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(bad + ": row 9, column D: record 4: the year '12345' has 5 digits"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(bad + ": 1 error, 0 warnings"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(path("bad.html")));

    // Neither input is replaced, and the title is required.
    r = run_tool({"page", dat_, "--title", "t", "--template", tmpl, "--out", tmpl});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("which is being read"), std::string::npos) << r.output;
    // With no --title the command line itself is incomplete, so the status is 2, not the 1 of a
    // refused file.
    EXPECT_EQ(run_tool({"page", dat_, "--template", tmpl}).status, 2);
}

}  // namespace
