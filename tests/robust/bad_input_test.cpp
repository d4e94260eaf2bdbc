// Damaged and hostile files and typed names, run through the whole program as a user
// would: each gives its defined behaviour, never a crash or a sanitizer report, never a
// file written outside the working folder, and every file the program writes complete.
// Then files as another system left them: the upper-case names of a PC-98 disk, and a
// shared folder whose permissions allow less than a folder of one's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/app_folder.h"
#include "host/headless/png.h"
#include "support/sandbox.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

using namespace std::string_literals;

namespace {

namespace fs = std::filesystem;
using ktdtest::settings;
using ktdtest::Sandbox;

const std::string kInfo = "Taro\r\n22\r\n時の綴り帳\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n"_sj;
const std::string kDefaults = settings({0, 0, 0, 1, 0, 0, 0, 0});
const std::string kTestMode = settings({1, 0, 0, 1, 0, 0, 0, 0});
constexpr std::size_t kTenMB = 10u << 20;

std::string garbage(std::size_t n, unsigned seed, bool line_ends = true)
{
    std::mt19937 gen(seed);
    std::string s;
    s.reserve(n);
    while (s.size() < n) {
        const char c = static_cast<char>(gen() & 0xFF);
        if (!line_ends && (c == '\r' || c == '\n')) continue;
        s.push_back(c);
    }
    // Starts with a byte that is no number, so that a reader of integers stops at once.
    s[0] = '\xFF';
    return s;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string replace_first(std::string s, const std::string& from, const std::string& to)
{
    const std::size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// A question data file whose records keep their classification line but hold random
// bytes in their three text lines.
std::string garbage_texts(unsigned seed)
{
    std::string s = ktdtest::data_file();
    const std::size_t first = s.find("0 0 0\r\n");
    std::string out = s.substr(0, first);
    for (int r = 0; r < 300; ++r) {
        out += std::to_string(r / 100) + " " + std::to_string(r % 3) + " " + std::to_string(r % 2) + "\r\n";
        for (int l = 0; l < 3; ++l) out += garbage(60 + (r * 7 + l * 13) % 90, seed + r * 3 + l, false) + "\r\n";
    }
    return out;
}

std::string header(int eras, int regions)
{
    std::string s = "t\r\nf\r\n" + std::to_string(eras) + "\r\n";
    for (int i = 0; i < eras; ++i) s += "E" + std::to_string(i) + "\r\n";
    s += std::to_string(regions) + "\r\n";
    for (int i = 0; i < regions; ++i) s += "R" + std::to_string(i) + "\r\n";
    return s;
}

std::string menu(int i) { return i == 0 ? "key RETURN\n" : "key DOWN " + std::to_string(i) + "\nkey RETURN\n"; }

// The default range in file order: records 0, 6, 12, ...
std::vector<int> range_from(int first, int n = 10)
{
    std::vector<int> v;
    for (int r = first; static_cast<int>(v.size()) < n; r += 6) v.push_back(r);
    return v;
}

std::string recorded(const std::vector<int>& set, std::vector<std::pair<int, int>> base = {})
{
    base.resize(300, {0, 0});
    for (int r : set) base[r] = {base[r].first + 1, base[r].second + 1};
    return ktdtest::score_file(base);
}

// A score file in short: its non-zero lines as "q:asked/streak", or the file itself when
// it is not 300 lines of two numbers.
std::string brief(const std::string& score)
{
    if (!ktdtest::score_complete(score)) return "incomplete: " + score.substr(0, 80);
    std::string out;
    std::size_t at = 0;
    for (int q = 0; q < 300; ++q) {
        const std::size_t end = score.find("\r\n", at);
        const std::string line = score.substr(at, end - at);
        if (line != "0 0") out += std::to_string(q) + ":" + line + " ";
        at = end + 2;
    }
    return out;
}

// A folder with the data and the record set "abc" of a first start.
void with_set(const Sandbox& b)
{
    b.write("kotoden.dat", ktdtest::data_file());
    b.write("recabc.rec", kInfo);
    for (const char* f : {"arabc.rec", "brabc.rec", "crabc.rec"}) b.write(f, ktdtest::score_file());
}

const std::string kPickAndEnd = "key RETURN\nkey ESC\nkey RETURN\n";
// Picks the set, runs one test set of the default range and goes back to the menu.
std::string one_test_set(const std::vector<int>& set)
{
    return "key RETURN\n" + menu(0) + ktdtest::years(set) + "key ESC\nkey ESC\nkey RETURN\n";
}
// Picks the set and plays a little in the current question mode, whatever the screen.
const std::string kPlayAround = "key RETURN\n" + menu(0) +
                                "key KP1\nkey RETURN\nkey DOWN\nkey SPACE\nkey RETURN\nkey RIGHT\nkey RETURN\n"
                                "key 1\nkey RETURN\nkey KP5\nkey RETURN\nkey ESC\nkey ESC\nkey ESC\nkey RETURN\n";

// The start-up file-failure notice is on screen.
bool notice_shown(const Sandbox& b, const std::string& shot)
{
    ktdtest::Picture p;
    host::read_png(b.file(shot), p.px, p.w, p.h);
    return p.ok() && p.at(300, 250) == ktdtest::rgb(1, 3, 7);
}

// How the case's target file is damaged beyond its bytes: made unreadable, replaced by a
// folder, or replaced by a link to a file outside the working folder (which a save must
// replace, never write through).
enum class Access { plain, unreadable, directory, link_outside };

struct Case {
    const char* name;
    std::function<void(const Sandbox&)> setup;
    std::string script;
    std::function<void(const Sandbox&)> expect;
    // A file of the case to make unreadable or to replace by a folder.
    const char* target = nullptr;
    Access access = Access::plain;
};

bool running_as_root() { return ::geteuid() == 0; }

// A file the user may neither read nor write is never replaced: it keeps its bytes and
// its bits, and the failed save is reported with its name.
std::function<void(const Sandbox&)> kept_unwritable(std::string name, std::size_t size)
{
    return [name, size](const Sandbox& b) {
        EXPECT_EQ(fs::status(b.work() / name).permissions(), fs::perms::none);
        EXPECT_EQ(fs::file_size(b.work() / name), size);
        EXPECT_NE(b.read(".stderr").find("ktd: cannot save " + name + ": "), std::string::npos) << b.read(".stderr");
    };
}

void check_case(const Case& c)
{
    SCOPED_TRACE(c.name);
    Sandbox box;
    c.setup(box);
    if (c.access == Access::directory) {
        fs::remove(box.work() / c.target);
        fs::create_directory(box.work() / c.target);
        box.write(std::string(c.target) + "/inside", "x");
    } else if (c.access == Access::unreadable) {
        fs::permissions(box.work() / c.target, fs::perms::none);
    } else if (c.access == Access::link_outside) {
        fs::rename(box.work() / c.target, box.parent() / c.target);
        fs::create_symlink(fs::path("..") / c.target, box.work() / c.target);
    }
    const std::set<std::string> before = box.listing();
    const std::set<std::string> outside = box.outside();
    const std::string outside_bytes = c.access == Access::link_outside ? box.read("../" + std::string(c.target)) : "";

    // Root reads whatever the permissions say: the unreadable case then runs as nobody.
    const bool as_nobody = c.access == Access::unreadable && running_as_root();
    const Sandbox::Result r = box.run(c.script, {}, as_nobody ? 65534 : -1);
    if (as_nobody && (r.status == 126 || r.status == 127)) {
        std::cout << "[ SKIPPED  ] " << c.name << ": cannot run as nobody here" << std::endl;
        return;
    }

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(ktdtest::has_report(r.err)) << r.err;
    EXPECT_EQ(box.outside(), outside) << "a file was written outside the working folder";
    if (c.access == Access::link_outside) {
        EXPECT_EQ(box.read("../" + std::string(c.target)), outside_bytes) << "written through the link";
    }

    // Nothing but the program's own files appears, and all of them are complete.
    for (const std::string& n : box.listing()) {
        if (before.count(n) || n.ends_with(".png")) continue;
        EXPECT_TRUE(n == "ktd.sys" || (n.size() <= 10 && n.ends_with(".rec") && !n.starts_with(".")))
            << "unexpected file " << n;
        const std::string bytes = box.read(n);
        if (n == "ktd.sys") EXPECT_TRUE(ktdtest::settings_complete(bytes)) << n;
        else if (n.starts_with("rec")) EXPECT_TRUE(ktdtest::info_complete(bytes)) << n;
        else EXPECT_TRUE(ktdtest::score_complete(bytes)) << n;
    }
    c.expect(box);
}

void run_table(const std::vector<Case>& cases)
{
    for (const Case& c : cases) check_case(c);
}

// ---- the environment file ---------------------------------------------------------------

TEST(BadInput, EnvironmentFile)
{
    const auto sys = [](std::string bytes) {
        return [bytes](const Sandbox& b) {
            with_set(b);
            b.write("ktd.sys", bytes);
        };
    };
    const auto ends_with = [](std::string want) {
        return [want](const Sandbox& b) { EXPECT_EQ(b.read("ktd.sys"), want); };
    };
    const std::string all8 = settings({1, 0, 1, 1, 2, 0, 2, 3});
    run_table({
        {"garbage", sys(garbage(4096, 1)), kPickAndEnd, ends_with(kDefaults)},
        {"10 MB line", sys(std::string(kTenMB, '7') + "\r\n1\r\n"), kPickAndEnd, ends_with(kDefaults)},
        {"10 MB of blanks", sys("1" + std::string(kTenMB, ' ') + "0 1 1 2 0 2 3\r\n"), kPickAndEnd, ends_with(all8)},
        {"CR only", sys("1\r0\r1\r1\r2\r0\r2\r3\r"), kPickAndEnd, ends_with(all8)},
        {"LF only", sys("1\n0\n1\n1\n2\n0\n2\n3\n"), kPickAndEnd, ends_with(all8)},
        {"trailing ^Z", sys(all8 + "\x1A"), kPickAndEnd, ends_with(all8)},
        {"16-bit overflow", sys("1\r\n70000\r\n1\r\n1\r\n2\r\n0\r\n2\r\n3\r\n"), kPickAndEnd,
         ends_with(settings({1, 0, 0, 1, 0, 0, 0, 0}))},
        // Values outside their meaning are carried; a run in such a mode asks nothing.
        {"values out of range", sys(settings({3, 5, 5, 0, 9, -2, 17, -4})), kPlayAround,
         ends_with(settings({3, 5, 5, 1, 9, -2, 17, -4}))},
        {"empty", sys(""), kPickAndEnd, ends_with(kDefaults)},
        {"unreadable", sys(all8), kPickAndEnd, kept_unwritable("ktd.sys", all8.size()), "ktd.sys", Access::unreadable},
        {"link to a file outside", sys(all8), kPickAndEnd,
         [all8](const Sandbox& b) {
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(b.work() / "ktd.sys")));
             EXPECT_EQ(b.read("ktd.sys"), all8);
         },
         "ktd.sys", Access::link_outside},
        // The folder cannot be replaced: the settings are lost, nothing else.
        {"folder", with_set, kPickAndEnd, [](const Sandbox& b) { EXPECT_TRUE(fs::is_directory(b.work() / "ktd.sys")); },
         "ktd.sys", Access::directory},
    });
}

// ---- the question data file -------------------------------------------------------------

TEST(BadInput, QuestionDataFile)
{
    const auto dat = [](std::string bytes, std::string sys = kTestMode) {
        return [bytes, sys](const Sandbox& b) {
            with_set(b);
            b.write("kotoden.dat", bytes);
            b.write("ktd.sys", sys);
        };
    };
    const auto records = [](std::vector<int> set) {
        return [set](const Sandbox& b) { EXPECT_EQ(brief(b.read("arabc.rec")), brief(recorded(set))); };
    };
    const auto refused = [](const Sandbox& b) {
        EXPECT_TRUE(notice_shown(b, "notice.png"));
        EXPECT_EQ(b.read("ktd.sys"), kTestMode);   // untouched after a start-up failure
        EXPECT_EQ(brief(b.read("arabc.rec")), "");
    };
    const auto nothing_recorded = [](const Sandbox& b) {
        EXPECT_EQ(brief(b.read("arabc.rec")), "");
        EXPECT_EQ(b.read("ktd.sys"), kTestMode);
    };
    const std::string data = ktdtest::data_file();
    const std::string notice = "key RETURN\nshot notice.png\nkey RETURN\n";
    std::string out_of_range = replace_first(data, "0 0 0\r\n1000 ", "40 0 0\r\n1000 ");
    out_of_range = replace_first(out_of_range, "0 0 0\r\n1006 ", "0 -2 0\r\n1006 ");
    out_of_range = replace_first(out_of_range, "0 0 0\r\n1012 ", "0 0 25\r\n1012 ");
    std::string long_line = replace_first(data, "問題文0の答えは"_sj, std::string(kTenMB, 'q'));
    std::string eras23 = header(23, 3) + data.substr(data.find("0 0 0\r\n"));
    std::string regions23 = header(3, 23) + data.substr(data.find("0 0 0\r\n"));
    run_table({
        {"garbage", dat(garbage(65536, 2)), one_test_set(range_from(0)), nothing_recorded},
        {"garbage texts, year entry", dat(garbage_texts(3), settings({0, 0, 0, 1, 0, 0, 0, 0})), kPlayAround,
         [](const Sandbox&) {}},
        {"garbage texts, ordering", dat(garbage_texts(4), settings({0, 0, 0, 1, 1, 0, 0, 0})), kPlayAround,
         [](const Sandbox&) {}},
        {"garbage texts, one answer", dat(garbage_texts(5), settings({0, 0, 0, 1, 2, 0, 0, 0})), kPlayAround,
         [](const Sandbox&) {}},
        {"10 MB line", dat(long_line), one_test_set(range_from(0)), records(range_from(0))},
        {"CR only", dat(replace_all(data, "\r\n", "\r")), one_test_set(range_from(0)), nothing_recorded},
        {"LF only", dat(replace_all(data, "\r\n", "\n")), one_test_set(range_from(0)), records(range_from(0))},
        {"trailing ^Z", dat(data + "\x1A"), one_test_set(range_from(0)), records(range_from(0))},
        // Numbers outside the 22-entry tables put a question outside every range.
        {"numbers out of range", dat(out_of_range), one_test_set(range_from(18)), records(range_from(18))},
        {"23 eras", dat(eras23), notice, refused},
        {"23 regions", dat(regions23), notice, refused},
        {"empty", dat(""), one_test_set(range_from(0)), nothing_recorded},
        {"unreadable", dat(data), notice, refused, "kotoden.dat", Access::unreadable},
        {"folder", dat(data), notice, refused, "kotoden.dat", Access::directory},
    });
}

// ---- information files ------------------------------------------------------------------

TEST(BadInput, InformationFile)
{
    const auto inf = [](std::string bytes) {
        return [bytes](const Sandbox& b) {
            with_set(b);
            b.write("recabc.rec", bytes);
        };
    };
    // A set that loads: the run ends normally and writes the settings.
    const auto taken = [](const Sandbox& b) { EXPECT_EQ(b.read("ktd.sys"), kDefaults); };
    // A set that is refused: the notice, and nothing written.
    const auto refused = [](const Sandbox& b) {
        EXPECT_TRUE(notice_shown(b, "notice.png"));
        EXPECT_FALSE(b.exists("ktd.sys"));
    };
    const std::string notice = "key RETURN\nshot notice.png\nkey RETURN\n";
    run_table({
        {"garbage", inf(garbage(4096, 6)), notice, refused},
        {"10 MB line", inf(std::string(kTenMB, 'T') + kInfo.substr(4)), kPickAndEnd, taken},
        {"CR only", inf(replace_all(kInfo, "\r\n", "\r")), kPickAndEnd, taken},
        {"LF only", inf(replace_all(kInfo, "\r\n", "\n")), kPickAndEnd, taken},
        {"trailing ^Z", inf(kInfo + "\x1A"), kPickAndEnd, taken},
        {"16-bit overflow", inf(replace_first(kInfo, "22", "70000")), notice, refused},
        {"score files outside", inf(replace_first(kInfo, "arabc.rec", "../ar.rec")), notice, refused},
        {"absolute score file", inf(replace_first(kInfo, "arabc.rec", "/tmp/a.rec")), notice, refused},
        {"empty", inf(""), notice, refused},
        {"unreadable", inf(kInfo), notice, refused, "recabc.rec", Access::unreadable},
        // A folder is no set: the first-start prompts come, and its name is taken.
        {"folder", with_set, "type abc\nkey RETURN\ntype xyz\nkey RETURN\ntype Jiro\nkey RETURN\nkey ESC\nkey RETURN\n",
         [](const Sandbox& b) {
             EXPECT_TRUE(fs::is_directory(b.work() / "recabc.rec"));
             EXPECT_EQ(b.read("recxyz.rec"), replace_all(replace_first(kInfo, "Taro", "Jiro"), "abc", "xyz"));
         },
         "recabc.rec", Access::directory},
    });
}

// ---- score files ------------------------------------------------------------------------

TEST(BadInput, ScoreFile)
{
    const auto score = [](std::string bytes) {
        return [bytes](const Sandbox& b) {
            with_set(b);
            b.write("ktd.sys", kTestMode);
            b.write("arabc.rec", bytes);
        };
    };
    const auto records = [](std::vector<int> set, std::vector<std::pair<int, int>> base = {}) {
        return [set, base](const Sandbox& b) { EXPECT_EQ(brief(b.read("arabc.rec")), brief(recorded(set, base))); };
    };
    // Records 0 and 6 learned: the first set starts at 12.
    std::vector<std::pair<int, int>> learned(300, {0, 0});
    learned[0] = learned[6] = {2, 2};
    const std::string two = ktdtest::score_file(learned);
    run_table({
        {"garbage", score(garbage(4096, 7)), one_test_set(range_from(0)), records(range_from(0))},
        {"10 MB line", score("2 2" + std::string(kTenMB, ' ') + two.substr(3)), one_test_set(range_from(12)),
         records(range_from(12), learned)},
        {"CR only", score(replace_all(two, "\r\n", "\r")), one_test_set(range_from(12)), records(range_from(12), learned)},
        {"LF only", score(replace_all(two, "\r\n", "\n")), one_test_set(range_from(12)), records(range_from(12), learned)},
        {"trailing ^Z", score(two + "\x1A"), one_test_set(range_from(12)), records(range_from(12), learned)},
        // Reading stops at a number the tables cannot hold; the rest keep their zeros.
        {"16-bit overflow", score("40000 2\r\n" + two.substr(5)), one_test_set(range_from(0)), records(range_from(0))},
        {"empty", score(""), one_test_set(range_from(0)), records(range_from(0))},
        {"unreadable", score(two), one_test_set(range_from(0)), kept_unwritable("arabc.rec", two.size()), "arabc.rec",
         Access::unreadable},
        {"link to a file outside", score(two), one_test_set(range_from(12)),
         [learned](const Sandbox& b) {
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(b.work() / "arabc.rec")));
             EXPECT_EQ(brief(b.read("arabc.rec")), brief(recorded(range_from(12), learned)));
         },
         "arabc.rec", Access::link_outside},
        // Results cannot be saved over a folder; the run goes on.
        {"folder", score(two), one_test_set(range_from(0)),
         [](const Sandbox& b) { EXPECT_TRUE(fs::is_directory(b.work() / "arabc.rec")); }, "arabc.rec",
         Access::directory},
    });
}

// ---- typed names ------------------------------------------------------------------------

TEST(BadInput, TypedNames)
{
    const auto fresh = [](const Sandbox& b) { b.write("kotoden.dat", ktdtest::data_file()); };
    // A refused set name asks again; "abc" is then taken.
    const auto refused_then_abc = [](std::string typed) {
        return "type " + typed + "\nkey RETURN\n" + ktdtest::new_set() + "key ESC\nkey RETURN\n";
    };
    const auto only_abc = [](const Sandbox& b) {
        EXPECT_EQ(b.listing(), (std::set<std::string>{"arabc.rec", "brabc.rec", "crabc.rec", "kotoden.dat", "ktd.sys",
                                                     "recabc.rec"}));
        EXPECT_EQ(b.read("recabc.rec"), kInfo);
    };
    const auto set_named = [](std::string set) {
        return [set](const Sandbox& b) {
            EXPECT_EQ(b.listing(), (std::set<std::string>{"ar" + set + ".rec", "br" + set + ".rec", "cr" + set + ".rec",
                                                         "kotoden.dat", "ktd.sys", "rec" + set + ".rec"}));
        };
    };
    const auto player = [](std::string typed) {
        return "type abc\nkey RETURN\ntype " + typed + "\nkey RETURN\nkey ESC\nkey RETURN\n";
    };
    const auto player_is = [](std::string name) {
        return [name](const Sandbox& b) { EXPECT_EQ(b.read("recabc.rec"), replace_first(kInfo, "Taro", name)); };
    };
    const std::string hundred(100, 'n');
    std::string kanji100;
    for (int i = 0; i < 100; ++i) kanji100 += "名"_sj;
    std::string kanji100_utf8;
    for (int i = 0; i < 100; ++i) kanji100_utf8 += "\xE5\x90\x8D";   // 名 in the script's UTF-8
    run_table({
        {"set ../", fresh, refused_then_abc("../"), only_abc},
        {"set a/b", fresh, refused_then_abc("a/b"), only_abc},
        {"set /x", fresh, refused_then_abc("/x"), only_abc},
        {"set a.b", fresh, refused_then_abc("a.b"), only_abc},
        {"set ..", fresh, refused_then_abc(".."), only_abc},
        {"set a\\b", fresh, refused_then_abc("a\\b"), only_abc},
        {"set *?", fresh, refused_then_abc("*?"), only_abc},
        {"set double-byte", fresh, refused_then_abc("\xE5\xA4\xAA\xE9\x83\x8E"), only_abc},
        {"set half-width kana", fresh, refused_then_abc("\xEF\xBD\xB1"), only_abc},
        // The line editor takes no control characters: they never reach a name.
        {"set with control characters", fresh, refused_then_abc("\x01\x1B\x7F"), only_abc},
        {"set a\\x01b", fresh, "type a\x01" "b\nkey RETURN\ntype Taro\nkey RETURN\nkey ESC\nkey RETURN\n", set_named("ab")},
        // Only three characters are read; the rest of the line is dropped.
        // Three characters make the name; 20 more are dropped with the line and the rest
        // is read as the player's name.
        {"set of 100 characters", fresh, "type " + hundred + "\nkey RETURN\nkey ESC\nkey RETURN\n",
         [](const Sandbox& b) {
             EXPECT_EQ(b.read("recnnn.rec"),
                       std::string(29, 'n') + "\r\n22\r\n時の綴り帳\r\nkotoden.dat\r\narnnn.rec\r\nbrnnn.rec\r\ncrnnn.rec\r\n"_sj);
         }},
        {"player with a path", fresh, player("../../etc/passwd"), player_is("../../etc/passwd")},
        {"player with control characters", fresh, player("Ta\x01\x02ro"), player_is("Taro")},
        {"player of 100 characters", fresh, player(hundred), player_is(std::string(29, 'n'))},
        {"player of 100 double-byte characters", fresh, player(kanji100_utf8), player_is(kanji100.substr(0, 28))},
    });
}

// ---- files as another system left them ---------------------------------------------------

// The user a run meets permissions as: nobody when the tests run as root, whom
// permissions would not stop.
int user_uid() { return running_as_root() ? 65534 : -1; }

void give(const Sandbox& b, const std::string& name, fs::perms mode)
{
    if (running_as_root()) {
        ASSERT_EQ(::chown(b.file(name).c_str(), 65534, 65534), 0) << name;
    }
    fs::permissions(b.work() / name, mode);
}

fs::perms mode_of(const Sandbox& b, const std::string& name) { return fs::status(b.work() / name).permissions(); }

constexpr auto kRw_R__R__ = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr auto kR__R__R__ = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// A PC-98 disk's record set: its files carry upper-case names; the names inside the
// information file are as the program wrote them. It is listed, played and recorded into
// the same files, which keep their bits, and no file is added beside them.
TEST(FilesAsFound, UpperCaseNamesOfAPc98Disk)
{
    Sandbox b;
    b.write("KOTODEN.DAT", ktdtest::data_file());
    b.write("RECABC.REC", kInfo);
    for (const char* f : {"ARABC.REC", "BRABC.REC", "CRABC.REC"}) b.write(f, ktdtest::score_file());
    b.write("KTD.SYS", settings({1, 0, 0, 0, 0, 0, 0, 0}));   // test mode; sound is set on at start
    const auto rw_______ = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(b.work() / "ARABC.REC", rw_______);
    fs::permissions(b.work() / "KTD.SYS", kRw_R__R__ | fs::perms::group_write);
    const std::set<std::string> before = b.listing();

    // Were the set not listed, the first RETURN would answer the new-set prompt instead.
    const auto r = b.run(one_test_set(range_from(0)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(b.listing(), before);
    EXPECT_EQ(brief(b.read("ARABC.REC")), brief(recorded(range_from(0))));
    EXPECT_EQ(b.read("KTD.SYS"), kTestMode);
    EXPECT_EQ(b.read("RECABC.REC"), kInfo);
    EXPECT_EQ(mode_of(b, "ARABC.REC"), rw_______);
    EXPECT_EQ(mode_of(b, "KTD.SYS"), kRw_R__R__ | fs::perms::group_write);
}

// A shared folder where the user may write the files but make no new one: the saves are
// written in place, and nothing of the session is lost.
TEST(FilesAsFound, AFolderThatTakesNoNewFileStillKeepsTheSaves)
{
    Sandbox b;
    with_set(b);
    b.write("ktd.sys", settings({1, 0, 0, 0, 0, 0, 0, 0}));
    for (const char* own : {".script", ".stdout", ".stderr"}) b.write(own, "");
    const std::set<std::string> before = b.listing();
    for (const std::string& n : before) give(b, n, kRw_R__R__);
    for (const char* own : {".script", ".stdout", ".stderr"}) give(b, own, fs::perms::all);
    give(b, ".", kR__R__R__ | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);

    const auto r = b.run(one_test_set(range_from(0)), {}, user_uid());
    if (running_as_root() && (r.status == 126 || r.status == 127)) GTEST_SKIP() << "cannot run as nobody here";
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot save"), std::string::npos) << r.err;
    EXPECT_EQ(b.listing(), before);
    EXPECT_EQ(brief(b.read("arabc.rec")), brief(recorded(range_from(0))));
    EXPECT_EQ(b.read("ktd.sys"), kTestMode);
}

// Files the user may not write are never replaced, and each failed save says so; the
// run goes on and ends as usual.
TEST(FilesAsFound, ReadOnlyFilesAreKeptAndTheFailedSavesReported)
{
    Sandbox b;
    with_set(b);
    const std::string sys = settings({1, 0, 0, 0, 0, 0, 0, 0});   // a save would set sound on
    b.write("ktd.sys", sys);
    const std::string scores = b.read("arabc.rec");
    for (const std::string& n : b.listing()) give(b, n, kRw_R__R__);
    give(b, "arabc.rec", kR__R__R__);
    give(b, "ktd.sys", kR__R__R__);
    give(b, ".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                     fs::perms::others_exec);
    const std::set<std::string> before = b.listing();

    const auto r = b.run(one_test_set(range_from(0)), {}, user_uid());
    if (running_as_root() && (r.status == 126 || r.status == 127)) GTEST_SKIP() << "cannot run as nobody here";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "ktd: cannot save arabc.rec: the file may not be written: Permission denied\n"
                     "ktd: cannot save ktd.sys: the file may not be written: Permission denied\n");
    EXPECT_EQ(b.listing(), before);
    EXPECT_EQ(brief(b.read("arabc.rec")), brief(scores));
    EXPECT_EQ(b.read("ktd.sys"), sys);
    EXPECT_EQ(mode_of(b, "arabc.rec"), kR__R__R__);
    EXPECT_EQ(mode_of(b, "ktd.sys"), kR__R__R__);
}

} // namespace
