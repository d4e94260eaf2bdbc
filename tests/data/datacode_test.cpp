// The question data file: header, era names, classification of the 300 records, and the
// study range built on it.
#include <gtest/gtest.h>

#include "data/dataarrange.h"
#include "text/sjis.h"
#include "support/data_files.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using namespace ktdtest;

// Sets the file name and question count before dc_nenpyou_2 is called. The name is relative, so
// the tests that read it write their own q.dat in the temporary folder.
struct Data : DataArrange {
    Data()
    {
        sjis::copy(f_datfile, "q.dat");
        f_quesnum = 300;
    }
};

const std::vector<std::string> kEras11 = {"先史"_sj, "古代"_sj, "中世"_sj, "近世"_sj, "近代"_sj, "現代"_sj,
                                          "era6", "era7", "era8", "era9", "era10"};
const std::vector<std::string> kRegions3 = {"ヨーロッパ"_sj, "西アジア"_sj, "東アジア"_sj};

class DataFile : public InTempDir {};

TEST_F(DataFile, ReadsTheHeaderAndEveryRecordsNumbers)
{
    // 11 eras and 3 regions: 18 header lines, the first record on line 19. Record 0 has
    // text after its numbers, record 1 a 130-byte line 3.
    auto recs = numbered_records([](int q, Record& r) {
        // The factors 7 and 5 share no divisor with 11 and 3, so every era and region occurs and
        // neighbouring records differ: record 2 gets era 14 % 11 = 3.
        r.jidai = (q * 7) % 11;
        r.junre = (q * 5) % 3;
        r.mitudo = (q / 3) % 2;
    });
    // The text after the numbers begins with digits, so a reader that took more than three numbers
    // from the line would go wrong here or in the next record.
    recs[0].jidai = 3, recs[0].junre = 1, recs[0].mitudo = 0, recs[0].line1_rest = " 1 2 other text";
    recs[1].ques = std::string(99, 'S');
    recs[1].answer = std::string(30, 'a');
    const std::string file = data_file(kEras11, kRegions3, recs);
    {
        // Checks the test's own file first, so that a wrong layout is not mistaken for a reading
        // error.
        std::istringstream lines(file);
        std::string line;
        for (int i = 1; i < 19; ++i) std::getline(lines, line);
        std::getline(lines, line);
        EXPECT_EQ(line, "3 1 0 1 2 other text\r");
        for (int i = 0; i < 6; ++i) std::getline(lines, line);
        EXPECT_EQ(line.size(), 131u);   // 130 bytes and the CR
    }
    spit("q.dat", file);

    Data d;
    ASSERT_EQ(d.dc_nenpyou_2(), 0);
    EXPECT_EQ(d.dc_jidainum, 11);
    EXPECT_EQ(d.dc_junrenum, 3);
    EXPECT_STREQ(d.dc_jidainame[0].data(), "先史"_sj);
    EXPECT_STREQ(d.dc_jidainame[10].data(), "era10");
    for (int q = 0; q < 300; ++q) {
        ASSERT_EQ(d.dc_jidai[q], recs[q].jidai) << q;
        ASSERT_EQ(d.dc_junre[q], recs[q].junre) << q;
        ASSERT_EQ(d.dc_mitudo[q], recs[q].mitudo) << q;
    }
}

TEST_F(DataFile, AMissingFileOrTooManyErasOrRegionsIsRefusedWithNothingChanged)
{
    Data d;
    // Marker values, which must survive all three refusals below.
    d.dc_jidainum = 4;
    d.dc_jidai[0] = 2;
    EXPECT_EQ(d.dc_nenpyou_2(), 1);   // no file

    const std::vector<std::string> eras23(23, "era");
    // One more than the 22 that fit; the regions are then tried alone with a valid number of eras.
    spit("q.dat", data_file(eras23, kRegions3, numbered_records()));
    EXPECT_EQ(d.dc_nenpyou_2(), 1);
    const std::vector<std::string> regions23(23, "reg");
    spit("q.dat", data_file(kEras11, regions23, numbered_records()));
    EXPECT_EQ(d.dc_nenpyou_2(), 1);
    EXPECT_EQ(d.dc_jidainum, 4);
    EXPECT_EQ(d.dc_jidai[0], 2);

    // 22 of each still fits.
    const std::vector<std::string> eras22(22, "e"), regions22(22, "r");
    spit("q.dat", data_file(eras22, regions22, numbered_records()));
    EXPECT_EQ(d.dc_nenpyou_2(), 0);
    EXPECT_EQ(d.dc_jidainum, 22);
    // The last record shows that reading went through to the end: 299 = 27 * 11 + 2, so its era is
    // 2.
    EXPECT_EQ(d.dc_jidai[299], 299 % 11);
}

TEST_F(DataFile, LongNamesAreCutAndAShortFileLeavesTheRestOutOfRange)
{
    std::vector<std::string> eras = {"十一文字の時代名ですよね"_sj, "x"};   // 24 bytes
    auto recs = numbered_records([](int, Record& r) { r.jidai = 1; });
    recs.resize(5);
    std::string file = data_file(eras, {}, recs);
    // The era is readable, but X stands in the region's place, so the record is left half filled.
    file += "1 X 0\r\n";   // a damaged sixth record
    spit("q.dat", file);

    Data d;
    ASSERT_EQ(d.dc_nenpyou_2(), 0);
    // The 19th byte would be the first half of the tenth character, so the cut falls back to nine
    // whole ones.
    EXPECT_STREQ(d.dc_jidainame[0].data(), "十一文字の時代名で"_sj);   // 18 of 19 bytes
    EXPECT_EQ(d.dc_junrenum, 0);
    EXPECT_EQ(d.dc_jidai[4], 1);
    EXPECT_EQ(d.dc_jidai[5], 1);    // read before the damage
    EXPECT_EQ(d.dc_junre[5], -1);   // not read: outside every range
    // The first five records count as in range although the file names no regions: the number of
    // names does not limit the range. Record 5 drops out through its region of -1, the later ones
    // because they were never read.
    for (int q = 0; q < 300; ++q) EXPECT_EQ(d.da_inrange(q), q < 5) << q;
}

TEST(StudyRange, FlagsAndNumbersOutsideTheirTables)
{
    Data d;
    d.dc_jidainum = 3;
    d.da_set_code();
    EXPECT_EQ(d.da_lescount, 3);
    auto put = [&d](int q, int j, int r, int m) {
        d.dc_jidai[q] = static_cast<std::int16_t>(j);
        d.dc_junre[q] = static_cast<std::int16_t>(r);
        d.dc_mitudo[q] = static_cast<std::int16_t>(m);
    };
    // Record 0 is valid in all three numbers. Each of the next four has a single bad one, so no
    // check can hide behind another: 22 is just past the last era place, and the others are
    // negative or far too large.
    put(0, 2, 2, 1);
    put(1, 22, 0, 0);
    put(2, -1, 0, 0);
    put(3, 0, 99, 0);
    put(4, 0, 0, -5);
    EXPECT_TRUE(d.da_inrange(0));   // every flag starts set
    for (int q = 1; q <= 4; ++q) EXPECT_FALSE(d.da_inrange(q)) << q;
    EXPECT_FALSE(d.da_inrange(-1));
    EXPECT_FALSE(d.da_inrange(300));

    // Record 0 has mitudo 1, so clearing this one flag is enough to shut it out.
    d.da_selmitudo[1] = 0;   // 基本 only
    EXPECT_FALSE(d.da_inrange(0));
    d.da_selmitudo[1] = 1;
    d.da_ini_lesson(0);      // the era menu opened
    EXPECT_FALSE(d.da_inrange(0));
    EXPECT_EQ(d.da_lessel[2], 0);
    // Setting the flag alone does not update the menu's da_lessel; da_set_code carries it over.
    d.da_seljidai[2] = 1;
    d.da_set_code();
    EXPECT_EQ(d.da_lessel[2], 1);
    EXPECT_TRUE(d.da_inrange(0));
    d.da_ini_lesson(1);
    EXPECT_EQ(d.da_seljidai[0], 1);
    EXPECT_EQ(d.da_seljidai[3], 1);   // beyond the era count: as built
}

} // namespace
