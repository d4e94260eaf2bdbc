// The files of a record set: the information file and the score files.
#include <gtest/gtest.h>

#include "data/recordfile.h"
#include "text/sjis.h"
#include "support/data_files.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using namespace ktdtest;

struct Records : virtual Files, virtual RecordFileGet {
    Records() { f_quesnum = 300; }
    void names(const std::string& set)
    {
        sjis::copy(rf_inffile, "rec" + set + ".rec");
        sjis::copy(rf_file[0], "ar" + set + ".rec");
        sjis::copy(rf_file[1], "br" + set + ".rec");
        sjis::copy(rf_file[2], "cr" + set + ".rec");
    }
};

std::string zeros()
{
    std::string s;
    for (int i = 0; i < 300; ++i) s += "0 0\r\n";
    return s;
}

class RecordSetFiles : public InTempDir {};

TEST_F(RecordSetFiles, InformationFileRoundTrip)
{
    Records r;
    r.names("ab");
    sjis::copy(r.rf_player, "山田太郎"_sj);
    r.f_format = 22;
    sjis::copy(r.f_title, "時の綴り帳"_sj);
    sjis::copy(r.f_datfile, "kotoden.dat");
    ASSERT_EQ(r.rf_save_inf(), 0);
    EXPECT_EQ(slurp("recab.rec"),
              "山田太郎\r\n22\r\n時の綴り帳\r\nkotoden.dat\r\narab.rec\r\nbrab.rec\r\ncrab.rec\r\n"_sj);

    Records back;
    sjis::copy(back.rf_inffile, "recab.rec");
    ASSERT_EQ(back.rf_inf(), 0);
    EXPECT_STREQ(back.rf_player.data(), "山田太郎"_sj);
    EXPECT_EQ(back.f_format, 22);
    EXPECT_STREQ(back.f_title.data(), "時の綴り帳"_sj);
    EXPECT_STREQ(back.f_datfile.data(), "kotoden.dat");
    EXPECT_STREQ(back.rf_file[0].data(), "arab.rec");
    EXPECT_STREQ(back.rf_file[2].data(), "crab.rec");
}

TEST_F(RecordSetFiles, InformationFilesThatCannotServeAreRefused)
{
    // Another data file and format, items on fewer lines, a long player name: accepted.
    spit("recok.rec", fixture("rec_other_data.rec"));
    Records r;
    sjis::copy(r.rf_inffile, "recok.rec");
    ASSERT_EQ(r.rf_inf(), 0);
    EXPECT_STREQ(r.rf_player.data(), "ながいながいながいながいなが"_sj);   // 29 bytes available: 28 used
    EXPECT_EQ(r.f_format, 16);                                           // 0x10
    EXPECT_STREQ(r.f_datfile.data(), "other.dat");
    EXPECT_STREQ(r.rf_file[1].data(), "brok.rec");
    // Names as DOS may have written them, in upper case: accepted as they stand.
    spit("RECUP.REC", "TARO\r\n22\r\nTITLE\r\nKOTODEN.DAT\r\nARUP.REC\r\nBRUP.REC\r\nCRUP.REC\r\n");
    sjis::copy(r.rf_inffile, "recup.rec");
    ASSERT_EQ(r.rf_inf(), 0);
    EXPECT_STREQ(r.rf_file[2].data(), "CRUP.REC");

    // Missing, short, or naming score files outside this folder or of another kind.
    const char* bad[] = {"rec_short.rec", "rec_path.rec", "rec_sysfile.rec"};
    for (const char* f : bad) {
        spit("recx.rec", fixture(f));
        Records b;
        b.names("old");
        sjis::copy(b.rf_inffile, "recx.rec");
        EXPECT_EQ(b.rf_inf(), 1) << f;
        EXPECT_STREQ(b.rf_file[0].data(), "arold.rec") << f;
        EXPECT_STREQ(b.rf_file[2].data(), "crold.rec") << f;
    }
    sjis::copy(r.rf_inffile, "recnone.rec");
    EXPECT_EQ(r.rf_inf(), 1);
}

TEST_F(RecordSetFiles, NamesOfOtherFoldersAreRefused)
{
    // The question data file and the score files an information file names, one at a
    // time: a name with a folder part, or one that is a folder, makes the set unreadable,
    // and the data file of the set read before stays the one to open.
    struct Case {
        const char* datfile;
        const char* scorefile;
        bool taken;
    };
    const Case cases[] = {
        {"other.dat", "arx.rec", true},
        {"OTHER.DAT", "ARX.REC", true},
        {"..dat", "arx.rec", true},
        {"../../o.dat", "arx.rec", false},
        {"/etc/passwd", "arx.rec", false},
        {"sub/k.dat", "arx.rec", false},
        {"..\\o.dat", "arx.rec", false},
        {"c:\\k.dat", "arx.rec", false},
        {"..", "arx.rec", false},
        {".", "arx.rec", false},
        {"other.dat", "../arx.rec", false},
        {"other.dat", "/tmp/ar.rec", false},
        {"other.dat", "sub\\ar.rec", false},
        {"other.dat", "..rec", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.datfile) + " " + c.scorefile);
        spit("recx.rec", std::string("Taro\r\n22\r\nT\r\n") + c.datfile + "\r\n" + c.scorefile + "\r\nbrx.rec\r\ncrx.rec\r\n");
        Records r;
        r.names("old");
        sjis::copy(r.f_datfile, "kotoden.dat");
        sjis::copy(r.rf_inffile, "recx.rec");
        EXPECT_EQ(r.rf_inf(), c.taken ? 0 : 1);
        if (c.taken) {
            EXPECT_STREQ(r.f_datfile.data(), c.datfile);
            EXPECT_STREQ(r.rf_file[0].data(), c.scorefile);
        } else {
            EXPECT_STREQ(r.rf_file[0].data(), "arold.rec");
            if (std::string_view(c.scorefile) == "arx.rec") {
                EXPECT_STREQ(r.f_datfile.data(), "kotoden.dat");
            }
        }
    }
}

TEST_F(RecordSetFiles, ScoreFilesSaveLoadAndClear)
{
    Records r;
    r.names("ab");
    r.rf_mode = 1;
    r.rf_rec_def();
    EXPECT_STREQ(r.f_recfile.data(), "brab.rec");
    r.rf_mode = 3;   // no such type: the current file stays
    r.rf_rec_def();
    EXPECT_STREQ(r.f_recfile.data(), "brab.rec");

    ASSERT_EQ(r.rf_save(), 0);
    EXPECT_EQ(slurp("brab.rec"), zeros());
    r.rf_asked[0] = 3;
    r.rf_streak[0] = 2;
    r.rf_asked[299] = -1;
    r.rf_streak[299] = 1;
    ASSERT_EQ(r.rf_save(), 0);
    const std::string saved = slurp("brab.rec");
    EXPECT_EQ(saved.substr(0, 10), "3 2\r\n0 0\r\n");
    EXPECT_EQ(saved.substr(saved.size() - 6), "-1 1\r\n");
    EXPECT_EQ(listing(), std::vector<std::string>{"brab.rec"});

    Records back;
    back.f_recfile = r.f_recfile;
    ASSERT_EQ(back.rf_load(), 0);
    EXPECT_EQ(back.rf_asked, r.rf_asked);
    EXPECT_EQ(back.rf_streak, r.rf_streak);

    back.rf_ini();
    EXPECT_EQ(back.rf_asked[0], 0);
    EXPECT_EQ(back.rf_streak[0], 0);
    EXPECT_EQ(back.rf_asked[299], 0);
}

TEST_F(RecordSetFiles, MissingOrDamagedScoreFilesChangeOnlyWhatWasRead)
{
    Records r;
    r.rf_asked.fill(9);
    r.rf_streak.fill(9);
    sjis::copy(r.f_recfile, "arzz.rec");
    EXPECT_EQ(r.rf_load(), 1);   // missing: the tables stay
    EXPECT_EQ(r.rf_asked[5], 9);

    spit("arzz.rec", fixture("score_damaged.rec"));   // 0x3 010, 1 1, then "2 x"
    EXPECT_EQ(r.rf_load(), 0);
    EXPECT_EQ(r.rf_asked[0], 3);
    EXPECT_EQ(r.rf_streak[0], 8);
    EXPECT_EQ(r.rf_asked[1], 1);
    EXPECT_EQ(r.rf_streak[1], 1);
    EXPECT_EQ(r.rf_asked[2], 2);
    EXPECT_EQ(r.rf_streak[2], 9);
    EXPECT_EQ(r.rf_asked[3], 9);

    Records fresh;   // at start-up with no score file: all zero
    EXPECT_EQ(fresh.rf_load(), 1);
    EXPECT_EQ(fresh.rf_asked[17], 0);
    EXPECT_EQ(fresh.rf_save(), 1);   // no current score file yet
}

TEST(RecordSetName, OnlyShortPlainNames)
{
    for (const char* ok : {"a", "abc", "A_9", "-", "x-y"}) EXPECT_TRUE(RecordFileGet::rf_name_ok(ok)) << ok;
    for (const char* bad : {"", "abcd", "../", "a.b", "a b", "a/", "\\", "a\t", "名"_sj, "ｱ"_sj, ".."})
        EXPECT_FALSE(RecordFileGet::rf_name_ok(bad)) << bad;
    EXPECT_FALSE(RecordFileGet::rf_name_ok(nullptr));
}

} // namespace
