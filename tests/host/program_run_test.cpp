// The executable run headless as a user would run it, and the check screen it falls back
// to; input reaches the program's services one event per request.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "check_screen.h"
#include "app/entry.h"
#include "host/headless/png.h"
#include "support/run_ktd.h"
#include "support/files.h"
#include "host/headless/script_host.h"
#include "input/pc98.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

namespace fs = std::filesystem;
using ktdtest::fresh_dir;
using ktdtest::slurp;

// A u8 literal has its own character type, which std::string does not accept, so the bytes are
// copied over unchanged.
std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// A newline at the very end gives no extra entry, while empty lines inside are kept: "a\n\nb\n"
// gives "a", "" and "b". Row numbers therefore stay usable as indexes.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

using ktdtest::run_ktd;

// Switches the working folder for the life of the object.
class InFolder {
public:
    // The old folder is stored by the initialiser before the body switches, so the destructor has
    // the right one to go back to.
    explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    // Runs on an early return from a failed ASSERT as well, so one test's failure does not move
    // the next test to another folder.
    ~InFolder() { fs::current_path(old_); }
    // A copy would switch the folder back a second time, at a moment nobody expects.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path old_;
};

// The file names are relative, so a run writes them to whatever folder is current for it; tests
// pick the place by switching folders.
const std::string kScript = "# look, then leave\nshot a.png\ntext a.txt\nkey ESC\n";

TEST(HeadlessProgram, PictureTextAndLogMatchTheSameRunInProcess) {
    const fs::path sub = fresh_dir("ktd_run_sub");
    std::ofstream(sub / "s.txt") << kScript;
    ASSERT_EQ(run_ktd(sub, {"--headless", "--script", "s.txt", "--log", "log.txt"}), 0)
        << slurp(sub / "err.txt");

    const fs::path in = fresh_dir("ktd_run_in");
    std::vector<std::string> log;
    int status = -1;
    {
        // Declared before the run and so destroyed after it: the folder stays current until the
        // run has ended completely. The block closes before the comparison, which then works from
        // the original folder.
        InFolder here(in);
        host::HeadlessRun run(kScript);
        status = run_program_to_end();
        // Copied out because the host goes away with the run at the end of the block.
        log = run.host().log();
        EXPECT_TRUE(run.host().failed_checkpoints().empty());
    }
    EXPECT_EQ(status, 0);

    std::vector<std::uint32_t> a, b;
    int aw = 0, ah = 0, bw = 0, bh = 0;
    ASSERT_TRUE(host::read_png((sub / "a.png").string(), a, aw, ah));
    ASSERT_TRUE(host::read_png((in / "a.png").string(), b, bw, bh));
    EXPECT_EQ(aw, 640);
    EXPECT_EQ(ah, 400);
    EXPECT_TRUE(a == b) << "the pictures differ";
    EXPECT_EQ(slurp(sub / "a.txt"), slurp(in / "a.txt"));
    // The separate process delivers its log as a file and the run in this process as a vector, so
    // the file is split into lines to compare the two.
    EXPECT_EQ(lines_of(slurp(sub / "log.txt")), log);
}

TEST(HeadlessProgram, CheckScreenShowsBeepsAndWaitsForAKey) {
    const fs::path dir = fresh_dir("ktd_check_screen");
    InFolder here(dir);
    host::HeadlessRun run(kScript);
    EXPECT_EQ(run_to_end(run_check_screen), 0);
    EXPECT_TRUE(run.host().script_finished());
    // The order matters as much as the entries: the tone starts, lasts 50 ms and is then switched
    // off.
    const std::vector<std::string> beeps = {"sound 2000", "delay 50", "nosound"};
    EXPECT_EQ(run.host().log(), beeps);
    EXPECT_EQ(run.machine().text_rows(), 25);   // the text screen was given back

    const std::vector<std::string> rows = lines_of(slurp("a.txt"));
    // The picture is taken while the check screen has 20 text rows, so a row is 400 / 20 = 20
    // pixels high and row 16 covers y from 320 to 339.
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[16], utf8(u8"           画面の確認です。キーを押してください。"));
    for (int r : {0, 15, 19}) EXPECT_EQ(rows[r], "");

    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(host::read_png("a.png", px, w, h));
    // Guards the lookups below, which index the picture row by row without a range check of their
    // own.
    ASSERT_EQ(px.size(), 640u * 400u);
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * 640 + x]; };
    EXPECT_EQ(at(10, 10), 0x000000u);     // outside the frame
    // A colour level from 0 to 15 is spread to 0 to 255 by a factor of 17. Level 15 gives 255, and
    // the panel's levels 2, 3 and 9 give 34, 51 and 153, or 0x22, 0x33 and 0x99.
    EXPECT_EQ(at(41, 200), 0xFFFFFFu);    // the thick frame, level 15 = 255
    EXPECT_EQ(at(300, 100), 0x223399u);   // the panel, levels 2, 3, 9
    EXPECT_EQ(at(140, 240), 0xFFAA00u);   // the solid box
    EXPECT_EQ(at(96 + 4, 321), 0x223399u);  // under the text row, graphics show through
    // The text line is drawn in cyan on top of the graphics.
    int cyan = 0;
    // The line begins with 11 blanks of 8 pixels, so its first character starts at x = 88. Its 19
    // full-width characters take 304 pixels and end at 392, inside the range searched.
    for (int y = 320; y < 340; ++y)
        for (int x = 88; x < 400; ++x) cyan += at(x, y) == 0x00FFFFu;
    EXPECT_GT(cyan, 100);
}

TEST(HeadlessProgram, QuitAndTheEndOfTheScriptEndTheRunNormally) {
    // Three ways to end: a quit command, a script with nothing in it, and a script that runs out
    // after a picture. All must give exit status 0.
    for (const char* script : {"quit\n", "", "shot q.png\n"}) {
        const fs::path dir = fresh_dir("ktd_quit");
        std::ofstream(dir / "s.txt") << script;
        EXPECT_EQ(run_ktd(dir, {"--headless", "--script", "s.txt"}), 0) << script;
    }
    host::HeadlessRun run("key SPACE\nquit\nkey ESC\n");
    EXPECT_EQ(pc98key(0) >> 8, 0x34u);
    EXPECT_THROW(pc98key(0), machine::QuitRequest);
    // The quit came before the last command, so the ESC is still waiting and the script does not
    // count as finished.
    EXPECT_FALSE(run.host().script_finished());
}

TEST(HeadlessProgram, MalformedScriptStopsBeforeTheStart) {
    const fs::path dir = fresh_dir("ktd_bad_script");
    std::ofstream(dir / "s.txt") << "shot a.png\n\n# fine so far\nkey ESCAPE\n";
    EXPECT_EQ(run_ktd(dir, {"--headless", "--script", "s.txt", "--log", "log.txt"}), 2);
    const std::string err = slurp(dir / "err.txt");
    EXPECT_NE(err.find("s.txt:4:"), std::string::npos) << err;
    EXPECT_NE(err.find("ESCAPE"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_FALSE(fs::exists(dir / "log.txt"));

    EXPECT_EQ(run_ktd(dir, {"--headless", "--script", "missing.txt"}), 2);
    EXPECT_NE(slurp(dir / "err.txt").find("missing.txt"), std::string::npos);
}

TEST(HeadlessProgram, CommandLine) {
    const fs::path dir = fresh_dir("ktd_options");
    std::ofstream(dir / "s.txt") << "key ESC\n";
    EXPECT_EQ(run_ktd(dir, {"--help"}), 0);
    const std::string help = slurp(dir / "out.txt");
    for (const char* want : {"Usage: ktd", "--headless", "--script FILE", "--digits-as-keypad",
                             "--unifont FILE", "HOME CLR", "F11", "F12", "--volume N",
                             "--data-dir DIR", "settings.ini", "portable"})
        EXPECT_NE(help.find(want), std::string::npos) << want;
    EXPECT_EQ(run_ktd(dir, {"--version"}), 0);
    const std::string version = slurp(dir / "out.txt");
    for (const char* want : {"ktd (", "Copyright", "License", "NO WARRANTY"})
        EXPECT_NE(version.find(want), std::string::npos) << want;

    // The list covers unknown options, missing or unusable values, values just outside a range
    // (scale 0 and 17, volume -1 and 101), and options that do not fit the chosen mode.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"stray"},
        {"--headless"},
        {"--headless", "--script"},
        {"--headless", "--script", "s.txt", "--scale", "3"},
        {"--headless", "--script", "s.txt", "--clock", "soon"},
        {"--headless", "--script", "s.txt", "--clock=12x"},
        {"--headless=yes", "--script", "s.txt"},
        {"--script", "s.txt"},
        {"--mouse"},
        {"--scale", "0"},
        {"--scale", "17"},
        {"--volume", "101"},
        {"--volume=-1"},
        {"--headless", "--script", "s.txt", "--volume", "30"},
        {"--headless", "--script", "s.txt", "--no-digits-as-keypad"},
        {"--data-dir="},
        {"--headless", "--script", "s.txt", "--", "stray"},
    };
    for (const auto& args : bad) {
        EXPECT_EQ(run_ktd(dir, args), 2) << args[0];
        EXPECT_NE(slurp(dir / "err.txt").find("ktd: "), std::string::npos) << args[0];
    }
    // These are the accepted neighbours of the cases above: values joined with "=", a clock of 0,
    // and a closing "--" with nothing after it.
    EXPECT_EQ(run_ktd(dir, {"--headless", "--script=s.txt", "--clock=0", "--mouse"}), 0)
        << slurp(dir / "err.txt");
    EXPECT_EQ(run_ktd(dir, {"--headless", "--script", "s.txt", "--clock", "0", "--"}), 0)
        << slurp(dir / "err.txt");
}

// The scripts that drive the window and the page take their key names from this list:
// every name it gives must be one a headless script accepts, with the key's real code.
TEST(HeadlessProgram, ListKeysNamesWhatAScriptTakes) {
    const fs::path dir = fresh_dir("ktd_list_keys");
    ASSERT_EQ(run_ktd(dir, {"--list-keys"}), 0) << slurp(dir / "err.txt");
    std::istringstream list(slurp(dir / "out.txt"));
    std::ostringstream script;
    std::string line;
    while (std::getline(list, line)) {
        // The name ends at the first blank, so "ESC 00 1b" becomes the script line "key ESC".
        script << "key " << line.substr(0, line.find(' ')) << "\n";
    }
    const std::string out = slurp(dir / "out.txt");
    for (const char* want : {"ESC 00 1b\n", "RETURN 1c 0d\n", "KP0 4e 30\n", "A 1d 61\n", "UP 3a 00\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want;
    std::ofstream(dir / "all.txt") << script.str();
    // Status 2 would mean that the script was refused. Any other status is accepted, since what
    // the program makes of all these keys in a row is not the subject here.
    EXPECT_NE(run_ktd(dir, {"--headless", "--script", "all.txt"}), 2) << slurp(dir / "err.txt");
}

TEST(HeadlessProgram, UnreadableFontTakesTheGraphicsFailurePath) {
    const fs::path dir = fresh_dir("ktd_no_font");
    std::ofstream(dir / "s.txt") << "key ESC\n";
    // The options are well formed, so this is not the usage error 2 but status 1, a failure while
    // starting.
    EXPECT_EQ(run_ktd(dir, {"--headless", "--script", "s.txt", "--unifont", "none.hex"}), 1);
    EXPECT_EQ(run_ktd(dir, {"--headless", "--script", "s.txt", "--script-font", "none.jhf"}), 1);
}

TEST(HeadlessServices, OneKeyPerRequest) {
    host::HeadlessRun run("key X 3\nkey ESC\n");
    machine::Machine& m = run.machine();
    EXPECT_EQ(pc98key(1) >> 8, 0x2Au);      // a look lets one key in and leaves it there
    EXPECT_EQ(m.keys.size(), 1u);
    // The first round takes the press that the look above left in the queue; the other two fetch a
    // fresh one. The queue is empty after each, so the host never hands over presses in advance.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pc98key(0), 0x2A78u) << i;
        EXPECT_TRUE(m.keys.empty()) << i;
    }
    EXPECT_EQ(pc98key(0), 0x001Bu);
    EXPECT_TRUE(run.host().script_finished());
    EXPECT_THROW(pc98key(0), machine::QuitRequest);
}

TEST(HeadlessServices, TypedTextMouseAndClock) {
    host::HeadlessOptions opts;
    opts.mouse = true;
    opts.clock = 1234567890;
    host::HeadlessRun run(utf8(u8"type 山田 太郎\nkey RETURN\nmouse 30 -5\nmouse 7 12\nclick\n"), opts);
    textmode(1);
    std::string word;
    // Extraction stops at the blank, so the word is the first part of the typed name.
    con_in() >> word;
    EXPECT_EQ(word, "山田"_sj);
    EXPECT_NE(pc98mouse(0), 0);
    pc98mouse(17, 100, 100);
    int b1 = 0, b2 = 0, x = 0, y = 0;
    // The text and RETURN were used up by the console input above, so the next three events are
    // the two motions and the first half of the click.
    for (int i = 0; i < 3; ++i) pc98key(1);  // three requests: two motions, the press
    pc98mouse(3, b1, b2, x, y);
    // Counted from 0, x is 30 + 7 = 37. The first motion would take y to -5, but it is held at the
    // edge, so the second ends at 12 and not at 7.
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(b1, -1);
    pc98key(1);                                // the release comes at the next request
    pc98mouse(3, b1, b2, x, y);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 0);
    EXPECT_EQ(pc_time(), 1234567890);
    delay(2500);
    // The 2500 ms pass on the host's clock. The result is in whole seconds, so the half second is
    // dropped and the time moves on by 2.
    EXPECT_EQ(pc_time(), 1234567892);

    // The default options have no mouse, and the services now answer for this newer run.
    host::HeadlessRun no_mouse("");
    EXPECT_EQ(pc98mouse(0), 0);
}

} // namespace
