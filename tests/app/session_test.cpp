// Whole sessions of the program, driven through the headless host's script as a user
// would: start-up, the menu commands, question sets, recording, the chart and shutdown.
#include <gtest/gtest.h>

#include <ostream>

#include "support/app_folder.h"
#include "host/headless/script_host.h"
#include "input/pc98.h"
#include "machine/machine.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

using namespace ktdtest;

namespace {

const std::string kInfo = "Taro\r\n22\r\n時の綴り帳\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n"_sj;

// Menu item i chosen from the top of the menu (the cursor starts on item 0 every time).
std::string menu(int i)
{
    return i == 0 ? "key RETURN\n" : "key DOWN " + std::to_string(i) + "\nkey RETURN\n";
}

// A folder holding the data and the record set "abc" as a first start leaves it.
struct SetFolder : Folder {
    SetFolder()
    {
        put_data();
        write("recabc.rec", kInfo);
        for (const char* f : {"arabc.rec", "brabc.rec", "crabc.rec"})
            write(f, score_file());
    }
};

// Picks the one record set of the menu.
const std::string kPickSet = "key RETURN\n";

// The fill colour of chart cell p on the menu page.
std::uint32_t cell(const Picture& p, int pos)
{
    return p.at(104 + 27 * (pos / 20) + 12, 60 + 14 * (pos % 20) + 6);
}

constexpr std::uint32_t kUnasked = rgb(9, 7, 9);    // menu palette entry 6
constexpr std::uint32_t kLearned = rgb(10, 3, 2);   // 11
constexpr std::uint32_t kOneMore = rgb(12, 7, 3);   // 10
constexpr std::uint32_t kMissed = rgb(1, 3, 7);     // 9
constexpr std::uint32_t kChartBg = rgb(3, 5, 8);    // 8

} // namespace

TEST(Session, FirstStartCreatesTheSetAndTheSettings)
{
    Folder f;
    f.put_data();
    ASSERT_EQ(f.run(new_set() + "shot menu.png\nkey ESC\nshot bye.png\nkey RETURN\n"), 0) << f.err();
    EXPECT_EQ(f.read("recabc.rec"), kInfo);
    for (const char* s : {"arabc.rec", "brabc.rec", "crabc.rec"})
        EXPECT_EQ(f.read(s), score_file()) << s;
    EXPECT_EQ(f.read("ktd.sys"), settings({0, 0, 0, 1, 0, 0, 0, 0}));

    // The farewell waits for its key: it is on screen at that request.
    const Picture bye = f.shot("bye.png");
    ASSERT_TRUE(bye.ok());
    EXPECT_EQ(bye.at(300, 250), rgb(1, 3, 7));    // dialog fill, menu palette entry 9
    EXPECT_EQ(bye.at(450, 290), rgb(13, 5, 4));   // key bar fill, entry 12
}

TEST(Session, MenuCommandsChangeTheSettingsWrittenAtTheEnd)
{
    SetFolder f;
    // Region once, importance twice, test mode once, question type once, a letter key
    // (only the click), then ESC ends without confirmation.
    const std::string script = kPickSet + menu(3) + menu(4) + menu(4) + menu(5) + menu(6) +
                               "key S\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script, {"--log", f.file("beeps.log")}), 0) << f.err();
    EXPECT_EQ(f.read("ktd.sys"), settings({1, 0, 0, 1, 1, 0, 2, 1}));
    // Every command, the letter and ESC included, is acknowledged by the pip.
    const std::string log = f.read("beeps.log");
    std::size_t pips = 0;
    for (std::size_t at = log.find("sound 4000"); at != std::string::npos; at = log.find("sound 4000", at + 1))
        ++pips;
    EXPECT_EQ(pips, 7u);
}

TEST(Session, SettingsLinesTwoAndSixComeBackAndOutOfRangeValuesStep)
{
    SetFolder f;
    f.write("ktd.sys", "0\r\n-7\r\n0\r\n0\r\n0\r\n12345\r\n0\r\n7\r\n");
    ASSERT_EQ(f.run(kPickSet + menu(3) + "key ESC\nkey RETURN\n"), 0) << f.err();
    EXPECT_EQ(f.read("ktd.sys"), settings({0, -7, 0, 1, 0, 12345, 0, 0}));
}

TEST(Session, QuestionTypeSwitchSavesAndReloadsScoreFiles)
{
    SetFolder f;
    f.write("arabc.rec", score_file({{2, 2}}));
    const std::string script = kPickSet + "shot t0.png\n" + menu(6) + "shot t1.png\n" + menu(6) + menu(6) +
                               "shot t3.png\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script), 0) << f.err();
    EXPECT_EQ(cell(f.shot("t0.png"), 0), kLearned);
    EXPECT_EQ(cell(f.shot("t1.png"), 0), kUnasked);
    EXPECT_EQ(cell(f.shot("t3.png"), 0), kLearned);
    EXPECT_EQ(f.read("arabc.rec"), score_file({{2, 2}}));
    EXPECT_EQ(f.read("brabc.rec"), score_file());
    EXPECT_EQ(f.read("ktd.sys"), settings({0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(Session, RecordEraseClearsOnlyTheCurrentType)
{
    SetFolder f;
    f.write("arabc.rec", score_file({{2, 2}}));
    f.write("brabc.rec", score_file({{1, 1}}));
    f.write("ktd.sys", settings({0, 0, 0, 1, 1, 0, 0, 0}));
    ASSERT_EQ(f.run(kPickSet + menu(7) + "key ESC\nkey RETURN\n"), 0) << f.err();
    EXPECT_EQ(f.read("arabc.rec"), score_file({{2, 2}}));
    EXPECT_EQ(f.read("brabc.rec"), score_file());
}

TEST(Session, PracticeWritesNoScoreFile)
{
    SetFolder f;
    // Lines with LF only: any rewrite by the program would give CRLF.
    std::string lf;
    for (int i = 0; i < 300; ++i)
        lf += "0 0\n";
    f.write("arabc.rec", lf);
    // Default range: region 0, basic, so records 0, 6, 12, ... in file order.
    std::vector<int> set;
    for (int r = 0; r < 60; r += 6)
        set.push_back(r);
    const std::string script = kPickSet + menu(0) + years(set) + "key ESC\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script), 0) << f.err();
    EXPECT_EQ(f.read("arabc.rec"), lf);
}

TEST(Session, RecordedTestRunsColourTheChart)
{
    SetFolder f;
    f.write("ktd.sys", settings({1, 0, 0, 1, 0, 0, 0, 0}));
    // Every question of the range is learned but records 0 and 6.
    std::vector<std::pair<int, int>> score(300, {0, 0});
    for (int r = 12; r < 300; r += 6)
        score[r] = {2, 2};
    f.write("arabc.rec", score_file(score));

    std::string script = kPickSet + "shot before.png\n" + menu(0);
    // First set {0, 6}: 0 right at once, 6 after a wrong attempt (and again in the redo).
    script += years({0}) + "key KP9\nkey RETURN\n" + years({6}) + years({6});
    // Go on: the run scored 50 %, so the next set starts at the beginning: {6, 0}.
    script += "key RETURN\n" + years({6, 0});
    script += "key ESC\nshot after.png\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script), 0) << f.err();

    const Picture before = f.shot("before.png"), after = f.shot("after.png");
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_EQ(cell(before, 0), kUnasked);
    EXPECT_EQ(cell(before, 1), kUnasked);
    EXPECT_EQ(cell(before, 2), kLearned);
    EXPECT_EQ(cell(after, 0), kLearned);   // right in two recorded runs in a row
    EXPECT_EQ(cell(after, 1), kOneMore);   // missed, then right once

    score[0] = {2, 2};
    score[6] = {2, 1};
    EXPECT_EQ(f.read("arabc.rec"), score_file(score));
}

TEST(Session, MissedQuestionTurnsToMissed)
{
    SetFolder f;
    f.write("ktd.sys", settings({1, 0, 0, 1, 0, 0, 0, 0}));
    std::vector<std::pair<int, int>> score(300, {0, 0});
    for (int r = 6; r < 300; r += 6)
        score[r] = {2, 2};
    score[0] = {1, 1};
    f.write("arabc.rec", score_file(score));
    // Record 0 has streak 1: it is taken on the third pass. A wrong first try resets it.
    const std::string script = kPickSet + menu(0) + "key KP1\nkey RETURN\n" + years({0}) + years({0}) +
                               "key ESC\nshot after.png\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script), 0) << f.err();
    EXPECT_EQ(cell(f.shot("after.png"), 0), kMissed);
    score[0] = {2, 0};
    EXPECT_EQ(f.read("arabc.rec"), score_file(score));
}

TEST(Session, EraSelection)
{
    SetFolder f;
    // Confirm at once: no era, an empty chart, and questions end at once.
    std::string script = kPickSet + menu(2) + "key RETURN\nshot none.png\n" + menu(0) + "shot back.png\n";
    // HOME CLR then RETURN: every era.
    script += menu(2) + "key HOMECLR\nkey RETURN\nshot all.png\n";
    // DEL, then SPACE on the second era twice and once on the third: only era 2.
    script += menu(2) + "key DEL\nkey DOWN\nkey SPACE\nkey SPACE\nkey DOWN\nkey SPACE\nkey RETURN\nshot one.png\n";
    script += "key ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script, {"--log", f.file("beeps.log")}), 0) << f.err();
    EXPECT_EQ(cell(f.shot("none.png"), 0), kChartBg);
    EXPECT_EQ(cell(f.shot("back.png"), 0), kChartBg);
    const Picture all = f.shot("all.png");
    EXPECT_EQ(cell(all, 49), kUnasked);
    EXPECT_EQ(cell(all, 50), kChartBg);
    // Era 2 alone: records 204 ... 294 of the range, 16 cells.
    const Picture one = f.shot("one.png");
    EXPECT_EQ(cell(one, 15), kUnasked);
    EXPECT_EQ(cell(one, 16), kChartBg);
    // The era list rings the console bell on every key.
    const std::string log = f.read("beeps.log");
    std::size_t bells = 0;
    for (std::size_t at = log.find("bel"); at != std::string::npos; at = log.find("bel", at + 1))
        ++bells;
    EXPECT_GE(bells, 10u);
}

TEST(Session, ChartOfAllQuestionsFillsFifteenColumns)
{
    SetFolder f;
    f.write("ktd.sys", settings({0, 0, 0, 1, 0, 0, 2, 3}));
    ASSERT_EQ(f.run(kPickSet + "shot chart.png\nkey ESC\nkey RETURN\n"), 0) << f.err();
    const Picture p = f.shot("chart.png");
    EXPECT_EQ(cell(p, 20), kUnasked);
    EXPECT_EQ(p.at(131 + 12, 60 + 6), kUnasked);
    EXPECT_EQ(cell(p, 299), kUnasked);
    EXPECT_EQ(p.at(104 + 27 * 15 + 12, 66), kChartBg);
}

TEST(Session, QuitDialog)
{
    SetFolder f;
    std::vector<int> first, second;
    for (int r = 0; r < 60; r += 6)
        first.push_back(r);
    for (int r = 60; r < 120; r += 6)
        second.push_back(r);
    // RETURN goes on with the next practice set; ESC returns to the menu.
    const std::string script = kPickSet + menu(0) + years(first) + "shot dialog.png\nkey RETURN\n" +
                               years(second) + "key ESC\nshot menu.png\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script), 0) << f.err();
    const Picture d = f.shot("dialog.png");
    EXPECT_EQ(d.at(170, 160), rgb(10, 5, 4));   // dialog box fill, question palette entry 14
    const Picture m = f.shot("menu.png");
    EXPECT_EQ(cell(m, 0), kUnasked);
}

TEST(Session, MissingDataFileShowsTheNoticeAndWritesNoSettings)
{
    Folder f;
    f.write("ktd.sys", settings({1, 5, 0, 0, 2, 9, 1, 2}));
    ASSERT_EQ(f.run(new_set() + "shot notice.png\nkey RETURN\n"), 0) << f.err();
    EXPECT_EQ(f.read("ktd.sys"), settings({1, 5, 0, 0, 2, 9, 1, 2}));
    const Picture p = f.shot("notice.png");
    EXPECT_EQ(p.at(300, 250), rgb(1, 3, 7));
}

TEST(Session, CancelAtTheSetMenuStillSavesAndSaysGoodbye)
{
    SetFolder f;
    ASSERT_EQ(f.run("key DOWN 2\nkey RETURN\nshot bye.png\nkey RETURN\n"), 0) << f.err();
    EXPECT_EQ(f.read("ktd.sys"), settings({0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(f.shot("bye.png").at(300, 250), rgb(1, 3, 7));
}

TEST(Session, WindowCloseDuringARunKeepsEverythingComplete)
{
    SetFolder f;
    f.write("ktd.sys", settings({1, 0, 0, 0, 2, 0, 0, 0}));
    ASSERT_EQ(f.run(kPickSet + menu(0) + "key DOWN\nquit\n"), 0) << f.err();
    EXPECT_EQ(f.read("ktd.sys"), settings({1, 0, 0, 1, 2, 0, 0, 0}));
    EXPECT_EQ(f.read("crabc.rec"), score_file());
    EXPECT_EQ(f.read("recabc.rec"), kInfo);
}

TEST(Session, WindowCloseAtTheNamePromptSavesTheSettings)
{
    Folder f;
    f.put_data();
    ASSERT_EQ(f.run("quit\n"), 0) << f.err();
    EXPECT_EQ(f.read("ktd.sys"), settings({0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(Session, ModeOutsideTestAndPracticeIsPracticeAndRecordsNothing)
{
    SetFolder f;
    f.write("ktd.sys", settings({5, 0, 0, 1, 0, 0, 0, 0}));
    std::vector<int> set;
    for (int r = 0; r < 60; r += 6)
        set.push_back(r);
    // The first practice set is asked; a wrong first try would count in a test.
    const std::string script = kPickSet + "shot odd.png\n" + menu(0) + "key KP9\nkey RETURN\n" + years(set) +
                               years({0}) + "key ESC\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script), 0) << f.err();
    EXPECT_EQ(f.read("arabc.rec"), score_file());
    EXPECT_EQ(f.read("ktd.sys"), settings({5, 0, 0, 1, 0, 0, 0, 0}));

    // Its settings field reads 練習, as practice does.
    const Picture odd = f.shot("odd.png");
    f.write("ktd.sys", settings({0, 0, 0, 1, 0, 0, 0, 0}));
    ASSERT_EQ(f.run(kPickSet + "shot practice.png\nkey ESC\nkey RETURN\n"), 0) << f.err();
    const Picture practice = f.shot("practice.png");
    ASSERT_TRUE(odd.ok() && practice.ok());
    int diff = 0;
    for (int y = 22; y <= 47; ++y)
        for (int x = 442; x <= 483; ++x)
            diff += odd.at(x, y) != practice.at(x, y);
    EXPECT_EQ(diff, 0);
}

// The message as the text screen shows it with the real glyph file: what the user must
// be able to read when the program's own glyphs are all there is.
Picture graphics_error_as_read()
{
    host::HeadlessRun run("");
    con_out() << "Graphics error\n" << "Press any key to halt:";
    Picture p;
    p.w = 640;
    p.h = 400;
    p.px.resize(640 * 400);
    run.machine().compose(p.px.data(), true);
    return p;
}

TEST(Session, UnreadableGlyphFileEndsThroughAReadableGraphicsError)
{
    const Picture expected = graphics_error_as_read();
    struct Case {
        const char* what;
        std::vector<std::string> args;   // relative to the folder
        std::string named, reason;
    };
    const std::vector<Case> cases = {
        {"missing", {"--unifont", "missing.hex"}, "missing.hex", "No such file or directory"},
        {"a folder", {"--unifont", "glyphs"}, "glyphs", "Is a directory"},
        {"not glyphs", {"--unifont", "notes.hex"}, "notes.hex", "not a glyph file"},
        {"script font missing", {"--script-font", "missing.jhf"}, "missing.jhf", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFolder f;
        f.write("notes.hex", "0041 is the letter A\n");
        std::filesystem::create_directory(f.path() / "glyphs");
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a.starts_with("--") ? a : f.file(a));
        ASSERT_EQ(f.run("shot error.png\ntext screen.txt\nkey RETURN\n", args), 1) << f.err();
        const std::vector<std::string> screen = f.text("screen.txt");
        ASSERT_GE(screen.size(), 2u);
        EXPECT_EQ(screen[0], "Graphics error");
        EXPECT_EQ(screen[1], "Press any key to halt:");
        const Picture shown = f.shot("error.png");
        ASSERT_TRUE(shown.ok() && expected.ok());
        int differ = 0;
        for (std::size_t i = 0; i < shown.px.size(); ++i)
            differ += shown.px[i] != expected.px[i];
        EXPECT_EQ(differ, 0);
        EXPECT_NE(f.err().find(f.file(c.named) + ": " + c.reason), std::string::npos) << f.err();
        EXPECT_FALSE(f.exists("ktd.sys"));
    }
}
