// The environment file: eight integers in, eight CRLF lines out.
#include <gtest/gtest.h>

#include "data/options.h"
#include "text/sjis.h"
#include "support/data_files.h"

namespace {

using namespace ktdtest;

struct Settings : Options {
    Settings() { sjis::copy(f_sysfile, "ktd.sys"); }
    // The order is that of the lines in the file, so one comparison covers a whole load.
    std::vector<int> all() const { return {o_siken, o_reserve, o_random, o_sound, o_qtype, o_spare, o_mitudo, o_junre}; }
};

class EnvFile : public InTempDir {};

TEST_F(EnvFile, ReadsEveryLayoutOfTheEightNumbers)
{
    struct Case {
        const char* fixture;
        std::vector<int> fields;   // file order
    } cases[] = {
        {"env_eight_lines.sys", {1, 5, 1, 0, 2, -3, 1, 3}},
        {"env_one_line.sys", {1, 5, 1, 0, 2, -3, 1, 3}},
        {"env_three_numbers.sys", {1, 7, 1, 0, 0, 0, 0, 0}},
        {"env_prefixes.sys", {1, 8, 0, 1, 2, 31, 2, 16}},
        {"env_damaged.sys", {1, 2, 3, 0, 0, 0, 0, 0}},   // stops at the first non-number
        {"env_extra.sys", {0, 0, 0, 1, 1, 0, 2, 3}},     // a ninth value is ignored
    };
    for (const auto& c : cases) {
        spit("ktd.sys", fixture(c.fixture));
        // A new object for each case: fields that a short or damaged file never reaches must show
        // 0, not a value left by the case before.
        Settings s;
        s.o_mouse = 1;
        // A short or damaged file still counts as loaded; the result 1 is what a missing file
        // gives.
        EXPECT_EQ(s.o_load_np(), 0) << c.fixture;
        EXPECT_EQ(s.all(), c.fields) << c.fixture;
        EXPECT_EQ(s.o_mouse, 1) << c.fixture;   // not in the file
    }
}

TEST_F(EnvFile, AMissingFileLeavesTheSettingsAndIsCreatedOnSaving)
{
    Settings s;
    // A non-zero mark, so the check after the failed load can tell a kept value from one reset to
    // 0.
    s.o_qtype = 2;
    EXPECT_EQ(s.o_load_np(), 1);
    EXPECT_EQ(s.all(), (std::vector<int>{0, 0, 0, 0, 2, 0, 0, 0}));
    s.o_qtype = 0;
    s.o_sound = 1;   // what the start-up sets
    EXPECT_EQ(s.o_save_np(), 0);
    EXPECT_EQ(slurp("ktd.sys"), "0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n");
    // No helper file may stay behind beside the saved one.
    EXPECT_EQ(listing(), std::vector<std::string>{"ktd.sys"});
}

TEST_F(EnvFile, ReservedAndSpareComeBackUnchangedInPlainDecimal)
{
    spit("ktd.sys", fixture("env_one_line.sys"));
    Settings s;
    ASSERT_EQ(s.o_load_np(), 0);
    s.o_sound = 1;
    // The fixture gives 3, so (3 + 1) % 4 wraps to 0, the last line saved below.
    s.o_junre = static_cast<std::int16_t>((s.o_junre + 1) % 4);
    ASSERT_EQ(s.o_save_np(), 0);
    EXPECT_EQ(slurp("ktd.sys"), "1\r\n5\r\n1\r\n1\r\n2\r\n-3\r\n1\r\n0\r\n");

    spit("ktd.sys", fixture("env_prefixes.sys"));
    Settings p;
    ASSERT_EQ(p.o_load_np(), 0);
    // Nothing changes between load and save, so the text expected below is the loaded values
    // written back in decimal.
    ASSERT_EQ(p.o_save_np(), 0);
    EXPECT_EQ(slurp("ktd.sys"), "1\r\n8\r\n0\r\n1\r\n2\r\n31\r\n2\r\n16\r\n");
}

TEST_F(EnvFile, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    // A folder under the file's own name makes the write fail whatever permissions the user
    // running the test has.
    fs::create_directory("ktd.sys");
    Settings s;
    EXPECT_EQ(s.o_save_np(), 1);
    EXPECT_EQ(listing(), std::vector<std::string>{"ktd.sys"});
}

} // namespace
