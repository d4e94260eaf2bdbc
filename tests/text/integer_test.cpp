// The integer grammar of the program's files, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "text/integer.h"

namespace {

// Each row gives the input, the expected status and value, and how many bytes the reader consumed,
// so a caller's position after success or failure is pinned down too.
TEST(Integer, ReadsSignBasePrefixAndDigitsUpToTheFirstOtherByte)
{
    using R = integer::Read;
    struct Case {
        std::string text;
        R::Status status;
        int value;
        // Leading blanks, sign and prefix count: " \t\r\n42\r\n" uses 4 + 2 = 6 bytes. "08" uses
        // 1, as the leading 0 selects octal and 8 is no octal digit, while "012" gives 8 + 2 = 10.
        // An out-of-range number is still consumed to its last digit.
        std::size_t used;
    } cases[] = {
        {"12", R::ok, 12, 2},        {"+5", R::ok, 5, 2},          {"-7", R::ok, -7, 2},
        {"-0", R::ok, 0, 2},         {" \t\r\n42\r\n", R::ok, 42, 6},
        {"012", R::ok, 10, 3},       {"0", R::ok, 0, 1},           {"08", R::ok, 0, 1},
        {"09", R::ok, 0, 1},         {"0008", R::ok, 0, 3},        {"0b1", R::ok, 0, 1},
        {"0x1F", R::ok, 31, 4},      {"0X1f", R::ok, 31, 4},       {"-0x10", R::ok, -16, 5},
        {"00x1", R::ok, 0, 2},       {"12abc", R::ok, 12, 2},      {"1e5", R::ok, 1, 1},
        {"32767", R::ok, 32767, 5},  {"-32768", R::ok, -32768, 6}, {"0x7FFF", R::ok, 32767, 6},
        {"32768", R::out_of_range, 0, 5},   {"-32769", R::out_of_range, 0, 6},
        {"0x8000", R::out_of_range, 0, 6},  {"99999999999999999999", R::out_of_range, 0, 20},
        {"0x", R::none, 0, 2},       {"0xg", R::none, 0, 2},       {"-", R::none, 0, 1},
        {"+-1", R::none, 0, 1},      {"- 5", R::none, 0, 1},       {"x5", R::none, 0, 0},
        {"", R::none, 0, 0},         {" \r\n", R::none, 0, 3},
    };
    for (const auto& c : cases) {
        const R r = integer::read(c.text);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.text);
        // The 0 in the rows with another status is only a filler, so value is compared for
        // successful reads alone.
        if (c.status == R::ok) {
            EXPECT_EQ(r.value, c.value) << testing::PrintToString(c.text);
        }
        EXPECT_EQ(r.used, c.used) << testing::PrintToString(c.text);
    }
}

} // namespace
