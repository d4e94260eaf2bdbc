// ktd-data report, run as a subprocess on record sets made here.
//
// A "…"_sj literal is Shift-JIS, as in the files of a record set, and u8 literals give
// the page's UTF-8.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "host/headless/png.h"
#include "support/process.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

namespace fs = std::filesystem;

// In C++20 a u8 literal is made of char8_t, which std::string does not accept. The cast keeps the
// UTF-8 bytes as they are, so they can be searched for in the page.
std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Gives an empty string when the file cannot be opened. A page that was never written therefore
// shows up as a failed search or count in the test, not as an error here.
std::string read(const fs::path& p)
{
    // Binary mode keeps CR LF and the Shift-JIS bytes untouched, which the byte-for-byte
    // comparisons of pages and folders need.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file if it exists. The stream is a temporary, closed at the end of the
// statement, so the bytes are in the file before the next line can start the tool.
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The status is the exit code, or -1 if the tool did not exit by itself.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs `argv` in `dir`, its standard output and error kept apart.
ToolRun run_in(const fs::path& dir, const std::vector<std::string>& argv, std::optional<std::vector<std::string>> env = {})
{
    ktdtest::Command c;
    c.argv = argv;
    c.dir = dir;
    c.env = std::move(env);
    const ktdtest::Ran r = ktdtest::run(c);
    // The -1 for a tool that did not exit normally cannot match the 0, 1 or 2 the tests expect, so
    // a crash is never taken for a refusal.
    return {r.exited ? r.status : -1, r.out, r.err};
}

// The tool runs with `dir` as its current folder. Operands can then be bare file names, and the
// messages the tests look for hold no temporary path.
ToolRun report(const fs::path& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{KTD_DATA_TOOL, "report"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_in(dir, argv);
}

// Ends the last line too: {"a", "b"} gives "a\r\nb\r\n". The tests that cut bytes off the end of a
// file count on these two closing bytes.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

// A question data file of 300 records whose era, region and importance follow the
// question number: era q % 21, region q % 3, importance q % 2.
constexpr int kEras = 21, kRegions = 3, kQuestions = 300;
// `q` counts from 0 here and in region_of, while the records in the file count from 1. As 300 = 14
// * 21 + 6, eras 0 to 5 get 15 questions and the others 14; each region gets 100.
int era_of(int q) { return q % kEras; }
int region_of(int q) { return q % kRegions; }

// The lines of the data file without their line ends, so that a test can change one by index
// before crlf() joins them. Line n of the file is element n - 1.
std::vector<std::string> question_lines()
{
    // The header: two titles, the number of eras and their names, then the number of regions and
    // theirs. The first era is BC and the next twenty are 1C to 20C, so era g above 0 is named gC.
    std::vector<std::string> l = {"試験用の問題集"_sj, "報告の試験"_sj, "21", "BC"};
    for (int c = 1; c <= 20; ++c)
        l.push_back(std::to_string(c) + "C");
    l.insert(l.end(), {"3", "ヨーロッパ"_sj, "西アジア"_sj, "東アジア"_sj});
    // Four lines a record: the three group numbers, the year and event, the question and its
    // answer, and four wrong answers. A space parts the fields within a line. The record number is
    // in each text, so a text found in the page tells which question it came from.
    for (int q = 0; q < kQuestions; ++q) {
        const std::string n = std::to_string(q + 1);
        l.push_back(std::to_string(era_of(q)) + ' ' + std::to_string(region_of(q)) + ' ' + std::to_string(q % 2));
        l.push_back(n + " 出来事"_sj + n);
        l.push_back("第"_sj + n + "問の答えは何か 答え"_sj + n);
        l.push_back("誤"_sj + n + "甲 誤"_sj + n + "乙 誤"_sj + n + "丙 誤"_sj + n + "丁"_sj);
    }
    return l;
}
// 2 titles + 1 era count + 21 era names + 1 region count + 3 region names = 28. It must change
// with the header that question_lines() writes.
constexpr int kHeaderLines = 28;
// Line `n` (1 to 4) of a record, as a line number of the file. record_line(57, 2) is 28 + 4 * 56 +
// 2 = 254; subtract 1 to index the vector of question_lines().
int record_line(int record, int n) { return kHeaderLines + 4 * (record - 1) + n; }   // both 1-based

// Standings as the page orders them.
enum { Learned, OneMore, Missed, Unasked };
using Counts = std::array<int, 4>;

// The year-entry scores of the fixture set: every standing, a streak beyond 2, a streak
// without a test and numbers with base prefixes, by question number modulo 10.
struct Score {
    // One line of a score file: the times asked, then the streak.
    const char* text;
    // The standing the report must give for this line, written by hand and not worked out from
    // `text`.
    int standing;
};
// A question asked 0 times is Unasked whatever its streak ("0 1"). Otherwise streak 1 is OneMore,
// 2 is Learned, and both 0 and 3 are Missed. "0x3 01" reads as 3 and 1. In ten questions that
// makes 3 Learned, 2 OneMore, 3 Missed and 2 Unasked, so over 300 the counts are 90, 60, 90 and
// 60. Changing an entry changes the literal counts in the tests below.
constexpr std::array<Score, 10> kPattern = {{{"0 0", Unasked},
                                             {"1 1", OneMore},
                                             {"2 2", Learned},
                                             {"1 0", Missed},
                                             {"3 0", Missed},
                                             {"0 1", Unasked},
                                             {"5 3", Missed},
                                             {"2 2", Learned},
                                             {"0x3 01", OneMore},
                                             {"4 2", Learned}}};

// Calls `line` with question numbers from 0, so the text for q ends up on line q + 1 of the file.
std::string score_file(const std::function<std::string(int)>& line)
{
    std::vector<std::string> l;
    for (int q = 0; q < kQuestions; ++q)
        l.push_back(line(q));
    return crlf(l);
}
std::string pattern_scores() { return score_file([](int q) { return kPattern[q % 10].text; }); }
// Each line is 5 bytes with its CR LF. The tests of shortened score files cut by that size.
std::string unasked_scores() { return score_file([](int) { return "0 0"; }); }
std::string learned_scores() { return score_file([](int) { return "2 2"; }); }

// The seven items of an information file, one a line: item 4 names the question data, items 5 to 7
// the score files of types 0, 1 and 2. The refusal tests change items by index, and the line in
// the message is that index plus 1.
std::vector<std::string> info_lines(const std::string& player, const std::string& name,
                                    const std::string& data = "q.dat")
{
    return {player, "22", "sekaishi", data, "ar" + name + ".rec", "br" + name + ".rec", "cr" + name + ".rec"};
}

// The whole of the page between `from` and the next `to` (or its end).
std::string part(const std::string& html, const std::string& from, const std::string& to)
{
    const auto a = html.find(from);
    if (a == std::string::npos)
        return {};
    // The search starts behind `from`, so both markers may begin alike, as when one drill list is
    // cut off at the start of the next. The result holds `from` but not `to`. If `from` is missing
    // the result is empty and later matches find nothing.
    const auto b = html.find(to, a + from.size());
    return html.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Returns the first capture group of each match, in page order, so the pattern must have a group.
std::vector<std::string> all_matches(const std::string& s, const std::string& pattern)
{
    std::vector<std::string> out;
    // The iterators keep a pointer to the expression, so it needs a name and must outlive the
    // loop.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// The form of the page's data-counts attribute, the numbers in the order of the standings enum:
// "90 60 90 60" is 90 learned, 60 one more to go, 90 missed and 60 unasked.
std::string counts_text(const Counts& c)
{
    return std::to_string(c[0]) + ' ' + std::to_string(c[1]) + ' ' + std::to_string(c[2]) + ' ' +
           std::to_string(c[3]);
}

// Gives each test its own new folder holding a good q.dat. The tests add record sets with
// make_set(), run the tool there and compare folder() before and after.
class ReportTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "ktd-report-test-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's in place, so it needs the string's
        // own writable buffer, and dir_ is set only afterwards. A failed ASSERT here keeps the
        // test body from running.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The name must be the one info_lines() puts in its fourth item by default.
        write(dir_ / "q.dat", crlf(question_lines()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A record set in the test folder; scores by question type.
    void make_set(const std::string& player, const std::string& name, const std::string& ar,
                  const std::string& br, const std::string& cr)
    {
        // The file names must agree with those info_lines() builds from `name`. Files of an
        // earlier set of the same name are replaced, which the refusal tests use to start afresh.
        write(dir_ / ("rec" + name + ".rec"), crlf(info_lines(player, name)));
        write(dir_ / ("ar" + name + ".rec"), ar);
        write(dir_ / ("br" + name + ".rec"), br);
        write(dir_ / ("cr" + name + ".rec"), cr);
    }

    // A snapshot of names and full contents, so a changed, added or missing file makes two of them
    // differ. Each entry is read as a file and subfolders are not entered, so take it before a
    // test makes any.
    std::map<std::string, std::string> folder() const
    {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_))
            files[e.path().filename().string()] = read(e.path());
        return files;
    }

    fs::path dir_;
};

TEST_F(ReportTool, CountsEveryStandingPerTypeEraAndRegion)
{
    // Each type gets a different kind of score file, so scores read for the wrong type would give
    // wrong counts.
    make_set("Taro", "TA", pattern_scores(), unasked_scores(), learned_scores());
    const auto before = folder();
    const ToolRun r = report(dir_, {"--out", "page.html", "recTA.rec"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With the page going to a file, nothing may appear on standard output.
    EXPECT_EQ(r.out, "");
    const std::string html = read(dir_ / "page.html");

    // Expected counts from the pattern: [type][era or region][standing].
    auto standing = [](int type, int q) { return type == 0 ? kPattern[q % 10].standing : type == 1 ? Unasked : Learned; };
    for (int type = 0; type < 3; ++type) {
        Counts total{};
        std::vector<Counts> eras(kEras), regions(kRegions);
        for (int q = 0; q < kQuestions; ++q) {
            ++total[standing(type, q)];
            ++eras[era_of(q)][standing(type, q)];
            ++regions[region_of(q)][standing(type, q)];
        }
        // Names the type in failure messages, as the checks below are the same lines for all
        // three.
        SCOPED_TRACE("type " + std::to_string(type));
        const std::string row = part(html, "<tr data-type=\"" + std::to_string(type) + "\">", "</tr>");
        // Compared with a list of one, so the row must hold exactly one bar, not just one that
        // fits.
        EXPECT_EQ(all_matches(row, "data-counts=\"([0-9 ]*)\""), std::vector<std::string>{counts_text(total)});
        for (int g = 0; g < kEras; ++g) {
            // Cut down to the era table first: the region table numbers its groups from 0 as well,
            // so data-group="1" alone could match either.
            const std::string era_row = part(part(html, "data-by=\"era\"", "</table>"),
                                             "<tr data-group=\"" + std::to_string(g) + "\">", "</tr>");
            const auto bars = all_matches(era_row, "data-counts=\"([0-9 ]*)\"");
            // A group's row holds one bar for each type, in type order. It is an ASSERT because
            // the next line indexes `bars` by type.
            ASSERT_EQ(bars.size(), 3u) << "era " << g;
            EXPECT_EQ(bars[static_cast<std::size_t>(type)], counts_text(eras[static_cast<std::size_t>(g)])) << "era " << g;
        }
        for (int g = 0; g < kRegions; ++g) {
            const std::string region_row = part(part(html, "data-by=\"region\"", "</table>"),
                                                "<tr data-group=\"" + std::to_string(g) + "\">", "</tr>");
            const auto bars = all_matches(region_row, "data-counts=\"([0-9 ]*)\"");
            ASSERT_EQ(bars.size(), 3u) << "region " << g;
            EXPECT_EQ(bars[static_cast<std::size_t>(type)], counts_text(regions[static_cast<std::size_t>(g)]));
        }
    }
    // The same total as a literal, 30 times the pattern's 3, 2, 3 and 2. It does not depend on the
    // loops above, so a mistake in them cannot hide here.
    EXPECT_NE(html.find("data-counts=\"90 60 90 60\""), std::string::npos);

    // The drill list of year entry: missed, then one more to go, then unasked, each in
    // question order; learned questions are left out.
    std::vector<std::string> expected;
    // The order starts with questions 4, 5, 7 and 14, which are missed, and the whole list has 90
    // + 60 + 60 = 210 rows.
    for (const int wanted : {Missed, OneMore, Unasked})
        for (int q = 0; q < kQuestions; ++q)
            if (kPattern[q % 10].standing == wanted)
                expected.push_back(std::to_string(q + 1));
    const std::string list0 = part(html, "<details class=\"drill\" data-type=\"0\"", "<details class=\"drill\"");
    // Comparing the whole list checks the order and that no learned question slipped in, as well
    // as the rows themselves.
    EXPECT_EQ(all_matches(list0, "<tr data-q=\"([0-9]+)\""), expected);
    // Question 5 is q = 4: the pattern's "3 0" makes it missed, 4 % 21 is the era 4C, 4 % 3 is
    // region 1 and 4 % 2 is importance 0.
    const std::string row5 = part(list0, "<tr data-q=\"5\">", "</tr>");   // number 4: era 4, West Asia, basic
    for (const char8_t* cell : {u8"残念", u8">5<", u8"出来事5", u8">4C<", u8"西アジア", u8"基本"})
        EXPECT_NE(row5.find(u8s(cell)), std::string::npos) << u8s(cell) << " in " << row5;
    // Type 2 has the last drill list of the section, so the section's end closes it and not
    // another list.
    const std::string list2 = part(html, "<details class=\"drill\" data-type=\"2\"", "</section>");
    // All of type 2 is learned, so the list must have no rows and show the message checked next in
    // their place.
    EXPECT_EQ(all_matches(list2, "<tr data-q=\"([0-9]+)\""), std::vector<std::string>{});
    EXPECT_NE(list2.find(u8s(u8"全問合格です")), std::string::npos);

    // Self-contained: nothing to fetch, nothing to run.
    for (const char* outside : {"<script", "http:", "https:", "<link", "src=", "url(", "@import", "<iframe"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    // The colours legend_pixels() counts in the browser test; change them in both places.
    for (const char8_t* colour : {u8"#997799", u8"#aa3322", u8"#cc7733", u8"#113377"})
        EXPECT_NE(html.find(u8s(colour)), std::string::npos);

    // Standard output gets the same page; no file but the output was touched.
    const ToolRun to_stdout = report(dir_, {"--out", "-", "recTA.rec"});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    // Two runs must agree byte for byte, so a page that held the time or its own file name would
    // fail here.
    EXPECT_EQ(to_stdout.out, html);
    auto after = folder();
    // The erase must find exactly the page. What is left has to equal the snapshot taken before
    // the first run.
    EXPECT_EQ(after.erase("page.html"), 1u);
    EXPECT_EQ(after, before);
}

// A PC-98 disk's set: upper-case file names, the names inside as the program wrote them.
// The report finds and reads it as the program does.
TEST_F(ReportTool, UpperCaseNamesOfAPc98DiskAreFoundAsTheProgramFindsThem)
{
    // On a file system that tells case apart, the names inside the set ("q.dat", "arup.rec") now
    // match no file exactly.
    fs::rename(dir_ / "q.dat", dir_ / "Q.DAT");
    write(dir_ / "RECUP.REC", crlf(info_lines("Taro", "up")));
    // Only type 0 is learned, so the count below also shows that ARUP.REC was read for it and not
    // one of the other two.
    write(dir_ / "ARUP.REC", learned_scores());
    write(dir_ / "BRUP.REC", unasked_scores());
    write(dir_ / "CRUP.REC", unasked_scores());
    const ToolRun r = report(dir_, {"."});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = read(dir_ / "report.html");
    // The page shows the information file's name as it is on the disk.
    EXPECT_NE(html.find("RECUP.REC"), std::string::npos);
    Counts learned{};
    learned[Learned] = kQuestions;
    const std::string row = part(html, "<tr data-type=\"0\">", "</tr>");
    EXPECT_EQ(all_matches(row, "data-counts=\"([0-9 ]*)\""), std::vector<std::string>{counts_text(learned)});
}

TEST_F(ReportTool, FolderOfTwoPlayersGivesTwoSummaryRows)
{
    // The two players have the pattern in different types, so a mix-up of rows or of columns
    // changes the numbers.
    make_set("Hanako", "HA", unasked_scores(), pattern_scores(), learned_scores());
    make_set("Taro", "TA", pattern_scores(), learned_scores(), unasked_scores());
    write(dir_ / "arZZ.rec", unasked_scores());   // a score file alone is no record set
    write(dir_ / "notes.txt", "class 3B\n");
    // Taken with the stray score file and the text file in place, so they too must come through
    // unchanged.
    const auto before = folder();

    const ToolRun r = report(dir_, {"."});   // default output: report.html in the current folder
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = read(dir_ / "report.html");
    const std::string summary = part(html, "<table class=\"summary\">", "</table>");
    const auto rows = all_matches(summary, "<tr data-set=\"([^\"]*)\"");
    EXPECT_EQ(rows, (std::vector<std::string>{"recHA.rec", "recTA.rec"}));
    // A row has twelve numbers: the four standings of type 0, then of type 1, then of type 2.
    auto numbers = [&](const std::string& set) {
        return all_matches(part(summary, "<tr data-set=\"" + set + "\">", "</tr>"), "<td class=\"num\">([0-9]+)</td>");
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(numbers("recHA.rec"), (V{"0", "0", "0", "300", "90", "60", "90", "60", "300", "0", "0", "0"}));
    // With Hanako's row this gives the class sums below: unasked in type 0 is 300 + 60 = 360,
    // learned in type 1 is 90 + 300 = 390.
    EXPECT_EQ(numbers("recTA.rec"), (V{"90", "60", "90", "60", "300", "0", "0", "0", "0", "0", "0", "300"}));
    // The class as a whole: the sums of the rows.
    EXPECT_EQ(all_matches(part(summary, "<tfoot>", "</tfoot>"), "<td class=\"num\">([0-9]+)</td>"),
              (V{"90", "60", "90", "360", "390", "60", "90", "60", "300", "0", "0", "300"}));
    // The names are links, and the cells HA and TA come from the file names, recHA.rec giving HA.
    for (const char* name : {">Hanako</a>", ">Taro</a>", "<td>HA</td>", "<td>TA</td>"})
        EXPECT_NE(summary.find(name), std::string::npos) << name;
    EXPECT_EQ(all_matches(html, "<section class=\"player\" id=\"[^\"]*\" data-set=\"([^\"]*)\""),
              (V{"recHA.rec", "recTA.rec"}));

    auto after = folder();
    EXPECT_EQ(after.erase("report.html"), 1u);
    EXPECT_EQ(after, before);

    // Each student's folder, as a class hands them in: one report, the folders' sets in
    // the order named, each reading the question data beside it.
    for (const char* sub : {"s1", "s2"}) {
        // A set may name question data of its own folder only, so each subfolder needs a copy.
        fs::create_directory(dir_ / sub);
        fs::copy_file(dir_ / "q.dat", dir_ / sub / "q.dat");
    }
    // Taro goes to s1 and Hanako to s2, the reverse of their order by file name. The next check
    // thus tells the order of the operands from a sorted one.
    for (const char* set : {"recTA.rec", "arTA.rec", "brTA.rec", "crTA.rec"})
        fs::rename(dir_ / set, dir_ / "s1" / set);
    for (const char* set : {"recHA.rec", "arHA.rec", "brHA.rec", "crHA.rec"})
        fs::rename(dir_ / set, dir_ / "s2" / set);
    const ToolRun two = report(dir_, {"--out", "-", "s1", "s2"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(all_matches(part(two.out, "<table class=\"summary\">", "</table>"), "<tr data-set=\"([^\"]*)\""),
              (V{"recTA.rec", "recHA.rec"}));
    // Brings Taro's set back beside the q.dat of the test folder, where the last run looks for it.
    for (const char* set : {"recTA.rec", "arTA.rec", "brTA.rec", "crTA.rec"})
        fs::rename(dir_ / "s1" / set, dir_ / set);

    // One set alone has no summary.
    const ToolRun one = report(dir_, {"--out", "-", "recTA.rec"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.find("<table class=\"summary\">"), std::string::npos);
}

// Every damaged or unreadable file is refused, naming the file and the line, and the
// output is left as it was.
TEST_F(ReportTool, RefusesDamagedFilesNamingFileAndLine)
{
    struct Case {
        const char* name;
        // Runs after a good set A, a good q.dat and an old out.html have been written, and spoils
        // what the case is about.
        std::function<void(const fs::path&)> damage;
        std::vector<std::string> args;   // the output is added in front
        // Each must appear somewhere in the standard error; other text around it does not matter.
        std::vector<std::string> messages;
    };
    const std::string set = "recA.rec";
    // Starts from the seven good items, lets `edit` change them and writes the file again.
    // Changing l[5], for example, is reported as recA.rec:6.
    auto info = [](const fs::path& d, const std::function<void(std::vector<std::string>&)>& edit) {
        auto l = info_lines("Ken", "A");
        edit(l);
        write(d / "recA.rec", crlf(l));
    };
    // Puts `text` on the 1-based `line` and the valid "1 1" on the others, so that line is the one
    // mistake in the file.
    auto score_line = [](const fs::path& d, const char* file, int line, const std::string& text) {
        write(d / file, score_file([&](int q) { return q + 1 == line ? text : std::string("1 1"); }));
    };
    const std::vector<Case> cases = {
        {"missing information file", [](const fs::path&) {}, {"recZ.rec"}, {"recZ.rec: cannot open the file"}},
        {"six items", [&](const fs::path& d) { info(d, [](auto& l) { l.pop_back(); }); }, {set},
         {"recA.rec:6: the information file ends here after 6 items; it needs 7"}},
        {"format code not a number", [&](const fs::path& d) { info(d, [](auto& l) { l[1] = "2x"; }); }, {set},
         {"recA.rec:2: the format code '2x' is not a number"}},
        {"score file outside the folder", [&](const fs::path& d) { info(d, [](auto& l) { l[5] = "../brA.rec"; }); },
         {set}, {"recA.rec:6: the score file name '../brA.rec' for ordering must name a file of this folder"}},
        {"missing score file", [](const fs::path& d) { fs::remove(d / "crA.rec"); }, {set},
         {"recA.rec:7: the score file named here cannot be read (crA.rec: cannot open the file"}},
        {"word in a score file", [&](const fs::path& d) { score_line(d, "arA.rec", 17, "3 x"); }, {set},
         {"arA.rec:17: the streak of question 17, 'x', is not a number the program can read"}},
        {"octal misread", [&](const fs::path& d) { score_line(d, "arA.rec", 3, "08 1"); }, {set},
         {"arA.rec:3: the times asked of question 3, '08', is not a number"}},
        {"negative count", [&](const fs::path& d) { score_line(d, "crA.rec", 5, "-1 0"); }, {set},
         {"crA.rec:5: the times asked of question 5 is -1"}},
        {"299 pairs",
         [](const fs::path& d) {
             std::string s = unasked_scores();
             // Takes off the last "0 0" with its CR LF, 5 bytes, which leaves 299 whole lines.
             write(d / "brA.rec", s.substr(0, s.size() - 5));
         },
         {set}, {"brA.rec:299: the score file ends here after 299 complete pairs; it needs 300"}},
        {"pair cut in half",
         [](const fs::path& d) {
             std::string s = unasked_scores();
             write(d / "brA.rec", s.substr(0, s.size() - 3));
         },
         {set}, {"brA.rec:300: the score file ends here after 299 complete pairs and a times asked without its streak"}},
        {"empty score file", [](const fs::path& d) { write(d / "arA.rec", ""); }, {set},
         {"arA.rec: the score file is empty"}},
        {"missing data file", [&](const fs::path& d) { info(d, [](auto& l) { l[3] = "none.dat"; }); }, {set},
         {"recA.rec:4: the question data file named here cannot be read (none.dat: cannot open the file"}},
        {"data file of another folder", [&](const fs::path& d) { info(d, [](auto& l) { l[3] = "/dev/zero"; }); },
         {set}, {"recA.rec:4: the question data file name '/dev/zero' must name a file of this folder"}},
        {"data file that does not check out",
         [](const fs::path& d) {
             auto l = question_lines();
             l[static_cast<std::size_t>(record_line(57, 2) - 1)] = "12345 event";
             write(d / "q.dat", crlf(l));
         },
         {set},
         {"q.dat:" + std::to_string(record_line(57, 2)) + ": record 57: the year '12345' has 5 digits",
          "recA.rec:4: the question data file named here, q.dat, does not check out as the program reads it (1 error"}},
        {"one damaged set of a folder",
         [](const fs::path& d) {
             // Set A beside it is good, yet the run must fail and leave the old page: one refused
             // set is enough to refuse the report.
             write(d / "recB.rec", crlf(info_lines("Mei", "B")));
             write(d / "arB.rec", unasked_scores());
             write(d / "brB.rec", unasked_scores());
             write(d / "crB.rec", "0 0\r\n1 y\r\n");
         },
         {"."}, {"./crB.rec:2: the streak of question 2, 'y'", "1 record set refused"}},
        {"output over an input", [](const fs::path&) {}, {"--out", "arA.rec", set},
         {"arA.rec: the page would replace arA.rec, which the report reads"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the set, the question data and the old page are written
        // again each time to undo the damage of the case before.
        make_set("Ken", "A", unasked_scores(), unasked_scores(), unasked_scores());
        write(dir_ / "q.dat", crlf(question_lines()));
        write(dir_ / "out.html", "old page");
        c.damage(dir_);
        // Taken after the damage and before the run, so a difference can only come from the tool.
        const auto before = folder();
        std::vector<std::string> args = c.args;
        // A case that tests the output name brings its own --out and must not get a second one.
        if (args.front() != "--out")
            args.insert(args.begin(), {"--out", "out.html"});
        const ToolRun r = report(dir_, args);
        // Files that are refused give 1; mistakes on the command line give 2, as the CommandLine
        // test checks.
        EXPECT_EQ(r.status, 1);
        for (const auto& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << "wanted: " << m << "\ngot:\n" << r.err;
        // Compares the whole folder, so besides keeping "old page" in out.html the tool may not
        // leave a partial or temporary file behind.
        EXPECT_EQ(folder(), before);
        // Without its information file, set B is no longer a record set, so a later case that
        // names the folder would not trip over it. Removing a file that is not there does no harm.
        fs::remove(dir_ / "recB.rec");
    }
}

TEST_F(ReportTool, CommandLine)
{
    fs::create_directory(dir_ / "empty");
    struct Case {
        // The whole command with the tool in front, since some cases use another subcommand or
        // none.
        std::vector<std::string> command;
        int status;
        const char* message;
    };
    const std::string tool = KTD_DATA_TOOL;
    // Status 2 is for a wrong command line, 1 for input that cannot be used, 0 for help. With "a"
    // and "b" both missing, the message wanted is the one for "b", so the tool must go on after
    // the first bad operand.
    const Case cases[] = {
        {{tool, "report"}, 2, "report: missing record set or folder operand"},
        {{tool, "report", "a", "b"}, 1, "ktd-data: b: cannot open the file"},
        {{tool, "report", "--out"}, 2, "option '--out' requires an argument"},
        {{tool, "report", "--out=", "a"}, 2, "option '--out' requires a file"},
        {{tool, "check", "--out", "x.html", "q.dat"}, 2, "option '--out' belongs to report"},
        {{tool, "report", "empty"}, 1, "empty: no record set here (no information file rec*.rec)"},
        {{tool, "--help"}, 0, "report [--out FILE.html] RECORDSET|FOLDER"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_in(dir_, c.command);
        // A label of at most two arguments for failure messages; the size tests keep it from
        // reading past a short command.
        const std::string shown = c.command.size() > 1 ? c.command[1] + (c.command.size() > 2 ? " " + c.command[2] : "") : "";
        EXPECT_EQ(r.status, c.status) << shown;
        // Both streams are searched, as help and errors need not go to the same one.
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << shown << '\n' << r.out << r.err;
    }
    // No case may have left a page under the default name, not even those that reached a folder or
    // file operand.
    EXPECT_FALSE(fs::exists(dir_ / "report.html"));
}

TEST_F(ReportTool, EscapesTextsFromTheFiles)
{
    // 29 bytes, the longest player name the program keeps.
    const std::string hostile = "<svg/onload=alert('x')>&amp;\"";
    auto lines = question_lines();
    // Keeps the year in front, so the record stays valid and only the event text holds markup.
    // Question 4 is missed in the pattern, so it is in the drill list of type 0.
    lines[static_cast<std::size_t>(record_line(4, 2) - 1)] = "4 <i>A&B</i>";
    // The first era name, which shows that texts from the header are escaped as well.
    lines[3] = "<u>BC";
    write(dir_ / "q.dat", crlf(lines));
    make_set(hostile, "X", pattern_scores(), unasked_scores(), unasked_scores());
    auto info = info_lines(hostile, "X");
    info[2] = "\"><b>t</b>";
    // make_set() writes the plain information file, so the changed third item has to be written
    // after it.
    write(dir_ / "recX.rec", crlf(info));
    // A second set makes the page show its summary, and the player's name is Shift-JIS for the
    // conversion checks at the end.
    make_set("山田"_sj, "Y", unasked_scores(), unasked_scores(), unasked_scores());

    const ToolRun r = report(dir_, {"--out", "-", "."});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& html = r.out;
    for (const char* raw : {"<svg", "<i>A", "<b>t", "<u>", "alert('x')"})
        EXPECT_EQ(html.find(raw), std::string::npos) << raw;
    // The name already holds "&amp;", which must come out as "&amp;amp;"; a page that left
    // existing entities alone would show a different name.
    for (const char* escaped : {"&lt;svg/onload=alert(&#39;x&#39;)&gt;&amp;amp;&quot;",
                                "&lt;i&gt;A&amp;B&lt;/i&gt;", "&quot;&gt;&lt;b&gt;t&lt;/b&gt;", "&lt;u&gt;BC"})
        EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
    // The Shift-JIS of the files becomes the page's UTF-8.
    EXPECT_NE(html.find(u8s(u8">山田</a>")), std::string::npos);
    EXPECT_NE(html.find(u8s(u8"東アジア")), std::string::npos);
    EXPECT_EQ(html.find("山田"_sj), std::string::npos);   // no Shift-JIS left
}

// ---- the page in a browser ------------------------------------------------------------

std::string find_chromium()
{
    // When CHROMIUM is set it decides alone: if it names nothing executable the result is empty
    // and the test is skipped, with no search of PATH.
    if (const char* env = std::getenv("CHROMIUM"); env != nullptr && *env != '\0')
        return access(env, X_OK) == 0 ? env : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With "/usr/bin:/bin", 13 characters long, the first round takes 0 to 8 and the second 9 to
    // 13; then `start` is 14 and the loop ends. After the last colon find() gives npos, which
    // min() turns into the length.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "chromium";
        // An empty entry is passed over, as it would make the candidate a bare "chromium" in the
        // current folder.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return "";
}

// Pixels of the four legend colours in a screenshot of the page, in the order of
// Counts; anything that is not exactly one of them is not counted.
Counts legend_pixels(const std::string& png)
{
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    // EXPECT and not ASSERT, because ASSERT works only in a function that returns void.
    EXPECT_TRUE(host::read_png(png, px, w, h)) << png;
    // In the order of the standings enum, so that the result can be indexed by Learned, OneMore,
    // Missed and Unasked.
    const std::array<std::uint32_t, 4> colours = {0xAA3322, 0xCC7733, 0x113377, 0x997799};
    Counts n{};
    for (const std::uint32_t p : px)
        for (std::size_t k = 0; k < colours.size(); ++k)
            if ((p & 0xFFFFFF) == colours[k])
                ++n[k];
    return n;
}

TEST_F(ReportTool, BrowserShowsTheBarsInTheLegendColours)
{
    const std::string chromium = find_chromium();
    if (chromium.empty())
        GTEST_SKIP() << "no chromium on PATH or in $CHROMIUM";

    // The bundled questions, as a class would use them.
    const ToolRun encoded = run_in(dir_, {KTD_DATA_TOOL, "encode", std::string(KTD_SOURCE_DIR) + "/data/kotoden.txt", "q.dat"});
    // The tool has now written the bundled questions over the fixture's q.dat, which both sets
    // read.
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    make_set("Taro", "TA", pattern_scores(), unasked_scores(), learned_scores());
    make_set("Shin", "SH", unasked_scores(), unasked_scores(), unasked_scores());
    // One page for each player, so the pixels of the two can be counted apart.
    ASSERT_EQ(report(dir_, {"--out", "taro.html", "recTA.rec"}).status, 0);
    ASSERT_EQ(report(dir_, {"--out", "shin.html", "recSH.rec"}).status, 0);

    auto screenshot = [&](const std::string& page) {
        // A profile for each page, so the second browser run starts as fresh as the first.
        const fs::path profile = dir_ / ("profile-" + page);
        fs::create_directory(profile);
        const fs::path png = dir_ / (page + ".png");
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view v(*e);
            // rfind with position 0 tests only whether the entry starts with the name. The three
            // variables are left out here and added below, so none is in the list twice.
            if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0 && v.rfind("XDG_CACHE_HOME=", 0) != 0)
                env.emplace_back(v);
        }
        // Whatever the browser keeps under these folders lands in the test folder, which
        // TearDown() removes.
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME="})
            env.push_back(name + dir_.string());
        // `timeout` ends a browser that hangs after two minutes and returns a non-zero status, so
        // the test fails and does not wait for ever.
        std::vector<std::string> command{"timeout", "120", chromium};
        // Chromium does not start as root with its sandbox on, as happens in containers.
        if (geteuid() == 0)
            command.emplace_back("--no-sandbox");
        for (const char* a : {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                              "--disable-component-update", "--disable-sync"})
            command.emplace_back(a);
        command.push_back("--user-data-dir=" + profile.string());
        command.push_back("--screenshot=" + png.string());
        // Sets the size of the screenshot, 1.4 million pixels. The limits of 5000 and 1000 below
        // belong to this size.
        command.emplace_back("--window-size=1000,1400");
        command.push_back("file://" + (dir_ / page).string());
        const ToolRun r = run_in(dir_, command, env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(png)) << r.err;
        return legend_pixels(png.string());
    };
    const Counts mixed = screenshot("taro.html");
    const Counts fresh = screenshot("shin.html");
    // Stores the counts in the test's results even when it passes, which shows how far they are
    // from the limits.
    RecordProperty("mixed", counts_text(mixed));
    RecordProperty("fresh", counts_text(fresh));

    // A player with every standing: the total and era bars fill thousands of pixels of
    // each colour, learned the most (90 + 300 questions), then missed (90), then one
    // more to go (60).
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_GT(mixed[k], 5000) << "standing " << k;
    EXPECT_GT(mixed[Learned], mixed[Missed]);
    EXPECT_GT(mixed[Missed], mixed[OneMore]);
    // A player never tested: only the legend and the list headings show the other three
    // colours, and the unasked bars fill more than the mixed player's.
    for (const int k : {Learned, OneMore, Missed})
        EXPECT_LT(fresh[static_cast<std::size_t>(k)], 1000) << "standing " << k;
    // Of the 900 bar shares in the totals, 900 are unasked for this player and 60 + 300 = 360 for
    // the mixed one.
    EXPECT_GT(fresh[Unasked], mixed[Unasked]);
}

}  // namespace
