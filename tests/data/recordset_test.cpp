// The record-set choice at start-up, driven through the headless host's script as a user
// would: the set list and menu, the name prompts, and the four files of a new set.
#include <gtest/gtest.h>

#include <string_view>

#include "data/recordfile.h"
#include "text/sjis.h"
#include "support/data_files.h"
#include "host/headless/png.h"
#include "machine/machine.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using namespace ktdtest;

// Scripts are UTF-8 whatever the program's own literals are.
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Records : virtual Files, virtual RecordFileGet {
    Records()
    {
        // The start-up defaults.
        sjis::copy(f_sysfile, "ktd.sys");
        sjis::copy(f_datfile, "kotoden.dat");
        sjis::copy(f_title, "時の綴り帳"_sj);
        f_quesnum = 300;
        f_format = 22;
    }
};

std::string zeros()
{
    std::string s;
    for (int i = 0; i < 300; ++i) s += "0 0\r\n";
    return s;
}

std::string info(const std::string& player, int format, const std::string& title, const std::string& dat,
                 const std::string& set)
{
    return player + "\r\n" + std::to_string(format) + "\r\n" + title + "\r\n" + dat + "\r\nar" + set +
           ".rec\r\nbr" + set + ".rec\r\ncr" + set + ".rec\r\n";
}

// A complete record set in the folder.
void make_set(const std::string& set, const std::string& player, int format = 22,
              const std::string& title = "時の綴り帳"_sj, const std::string& dat = "kotoden.dat")
{
    spit("rec" + set + ".rec", info(player, format, title, dat, set));
    for (const char* t : {"ar", "br", "cr"}) spit(t + set + ".rec", zeros());
}

class RecordSetChoice : public InTempDir {};

TEST_F(RecordSetChoice, NoSetAsksForANameAndAPlayerAndCreatesTheFourFiles)
{
    // Six characters typed: the set is named by the first three, the rest of the line is
    // discarded before the player name; a player name over 29 bytes is cut.
    Session run(utf8(u8"type abcdef\nkey RETURN\ntype ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰ\nkey RETURN\n"));
    Records r;
    r.rf_mode = 2;
    EXPECT_EQ(r.rf_getrfile(), 0);
    EXPECT_TRUE(run.host().script_finished());

    EXPECT_EQ(listing(), (std::vector<std::string>{"arabc.rec", "brabc.rec", "crabc.rec", "recabc.rec"}));
    const std::string player = "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮ"_sj;   // 28 bytes
    EXPECT_EQ(slurp("recabc.rec"), info(player, 22, "時の綴り帳"_sj, "kotoden.dat", "abc"));
    for (const char* f : {"arabc.rec", "brabc.rec", "crabc.rec"}) EXPECT_EQ(slurp(f), zeros()) << f;
    EXPECT_STREQ(r.f_recname.data(), "abc");
    EXPECT_STREQ(r.rf_player.data(), player.c_str());
    EXPECT_STREQ(r.rf_inffile.data(), "recabc.rec");
    EXPECT_EQ(r.rf_mode, 2);   // given back after the three score files
    EXPECT_EQ(r.rf_asked[0], 0);
    // The text screen is cleared after the player name.
    EXPECT_EQ(run.machine().text_dump_utf8().find_first_not_of("\n"), std::string::npos);
}

TEST_F(RecordSetChoice, UnsafeOrTakenNamesAreAskedAgainWithTheBell)
{
    spit("arold.rec", "1 1\r\n");   // a score file without its information file
    fs::create_directory("recsub.rec");   // a folder: not a set, but its name is taken
    spit("CRUP.REC", "1 1\r\n");    // taken whatever the case it is typed in
    Session run("type ../\nkey RETURN\ntype a.b\nkey RETURN\ntype x/y\nkey RETURN\n"
                          "type old\nkey RETURN\ntype sub\nkey RETURN\ntype uP\nkey RETURN\n"
                          "type ok_\nkey RETURN\ntype Me\nkey RETURN\n");
    Records r;
    EXPECT_EQ(r.rf_getrfile(), 0);
    EXPECT_TRUE(run.host().script_finished());
    // One bell for each of the six refused names, and none for the one taken.
    EXPECT_EQ(run.host().log(), std::vector<std::string>(6, "bel"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"CRUP.REC", "arok_.rec", "arold.rec", "brok_.rec", "crok_.rec",
                                                   "recok_.rec", "recsub.rec"}));
    EXPECT_EQ(slurp("arold.rec"), "1 1\r\n");
    EXPECT_EQ(slurp("recok_.rec"), info("Me", 22, "時の綴り帳"_sj, "kotoden.dat", "ok_"));
    EXPECT_TRUE(fs::is_empty("recsub.rec"));
}

TEST_F(RecordSetChoice, SixSetsListFiveAndTheChosenOneIsRead)
{
    for (int i = 0; i < 6; ++i) make_set(std::string(1, static_cast<char>('a' + i)), "p" + std::to_string(i));
    const std::string shot = (dir_ / "menu.png").string();
    Session run("shot " + shot + "\nkey DOWN 4\nkey RETURN\n");
    Records r;
    EXPECT_EQ(r.rf_getrfile(), 0);
    EXPECT_EQ(r.rf_setnum, 5);
    const std::string chosen = r.rf_setfile[4].data();
    EXPECT_STREQ(r.rf_inffile.data(), chosen.c_str());
    ASSERT_EQ(chosen.size(), 8u);
    const char set = chosen[3];
    EXPECT_EQ(sjis::view(r.rf_player), "p" + std::to_string(set - 'a'));
    EXPECT_EQ(sjis::view(r.rf_file[1]), std::string("br") + set + ".rec");

    // Five list rows in the list colours, then the new-set and cancel rows.
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(host::read_png(shot, px, w, h));
    const auto& pal = run.machine().palette;
    const auto rgb = [&pal](int i) {
        return static_cast<std::uint32_t>(pal[i].r * 17) << 16 | static_cast<std::uint32_t>(pal[i].g * 17) << 8 |
               static_cast<std::uint32_t>(pal[i].b * 17);
    };
    const auto at = [&](int col, int row) { return px[(20 * (row - 1) + 12) * w + 8 * (col - 1) + 4] & 0xFFFFFF; };
    for (int row = 6; row <= 10; ++row) {
        EXPECT_EQ(at(12, row), rgb(9)) << row;   // file name cell
        EXPECT_EQ(at(57, row), rgb(9)) << row;   // player cell
    }
    EXPECT_EQ(at(30, 11), rgb(14));
    EXPECT_EQ(at(30, 12), rgb(14));
    EXPECT_EQ(at(30, 13), rgb(0));
}

TEST_F(RecordSetChoice, TheCancelRowEndsAndTheNewRowKeepsTheLastSetsData)
{
    make_set("one", "p1", 16, "別の帳"_sj, "other.dat");
    {
        Session run("key DOWN\nkey RIGHT\nkey RETURN\n");
        Records r;
        EXPECT_EQ(r.rf_getrfile(), 2);
    }
    {
        // ESC ends the menu like RETURN, on the row under the cursor: the new-set row.
        Session run("key DOWN 3\nkey UP\nkey ESC\ntype two\nkey RETURN\ntype p2\nkey RETURN\n");
        Records r;
        EXPECT_EQ(r.rf_getrfile(), 0);
        EXPECT_TRUE(run.host().script_finished());
        EXPECT_EQ(slurp("rectwo.rec"), info("p2", 16, "別の帳"_sj, "other.dat", "two"));
        EXPECT_EQ(slurp("crtwo.rec"), zeros());
    }
}

TEST_F(RecordSetChoice, ADamagedListedSetStopsTheDetailsButNotTheList)
{
    spit("recbad.rec", "only\r\n");
    make_set("ok", "p");
    Session run("key RETURN\n");
    Records r;
    const int result = r.rf_getrfile();
    EXPECT_EQ(r.rf_setnum, 2);
    // Choosing the damaged one fails; choosing the good one works.
    EXPECT_EQ(result, std::string(r.rf_setfile[0].data()) == "recbad.rec" ? 1 : 0);
}

} // namespace
