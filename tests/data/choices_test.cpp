// The question order and the random order table, and the five choices as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "text/sjis.h"
#include "data/strsel.h"
#include "support/data_files.h"
#include "input/random.h"

namespace {

using namespace ktdtest;

struct Store : virtual Files, virtual DataArrange, virtual RecordFileGet, virtual QuesStrSel {};

// Works on a copy, so the table keeps its order. A result equal to iota(n) proves a permutation:
// each of 0 to n - 1 occurs exactly once.
std::vector<int> sorted(const std::int16_t* p, int n)
{
    std::vector<int> v(p, p + n);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<int> iota(int n)
{
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(QuestionOrder, FileOrderOrAPermutationWithTheCountersCleared)
{
    Session run("");
    Random::reseed_for_test();
    Store s;
    // Ones everywhere, so that a cleared counter can be told from one left alone.
    s.a_used.fill(1);
    s.getarr(0, 300);
    EXPECT_EQ(std::vector<int>(s.a_order.begin(), s.a_order.begin() + 300), iota(300));
    EXPECT_EQ(s.a_used[299], 0);
    EXPECT_EQ(s.a_used[300], 1);   // beyond the questions: untouched

    s.getarr(1, 300);
    EXPECT_EQ(sorted(s.a_order.data(), 300), iota(300));
    // The sorted comparison would also accept plain file order; a shuffle of 300 that moves
    // nothing is practically impossible.
    EXPECT_NE(std::vector<int>(s.a_order.begin(), s.a_order.begin() + 300), iota(300));
    s.getarr(1, 5000);   // held to the table
    EXPECT_EQ(sorted(s.a_order.data(), 600), iota(600));

    s.sel_putarr(5);
    EXPECT_EQ(sorted(s.sel_arr.data(), 5), iota(5));
    s.sel_putarr(99);
    EXPECT_EQ(sorted(s.sel_arr.data(), 15), iota(15));
}

TEST(AnswerChoices, DrawnInTheShuffledRowsAndTheAnswerInEveryRowOverTime)
{
    Session run("");
    Random::reseed_for_test();
    Store s;
    s.dq_num = 1;
    // Lengths 1 to 4 here and 5 for the answer, so a choice's length is its index in sel_arr plus
    // one, and index 4 is the answer.
    sjis::copy(s.dq_group[0], "a bb ccc dddd");
    sjis::copy(s.dq_answer[0], "eeeee");
    s.sel_set_itimon(0);

    const std::uint8_t* page = run.machine().page(run.machine().active_page);
    std::array<int, 5> answer_rows{};
    for (int draw = 0; draw < 60; ++draw) {
        // Wipes the previous draw, whose longer texts would otherwise be measured again.
        setfillstyle(SOLID_FILL, 0);
        bar(0, 0, 639, 399);
        s.sel_table_itimon();
        for (int row = 0; row < 5; ++row) {
            // The choice's length shows in the right end of its bold text.
            int right = -1;
            for (int y = 200 + 20 * row; y < 200 + 20 * row + 20; ++y)
                for (int x = 360; x < 640; ++x)
                    if (page[y * machine::kWidth + x] == 4) right = std::max(right, x);
            ASSERT_GE(right, 370) << row;
            // Text starts at x = 370 with 8 pixels to a character, and the 7 rounds up: a last
            // pixel anywhere from 387 to 394 gives length 3.
            const int len = (right - 370 + 7) / 8;
            ASSERT_EQ(len, s.sel_arr[row] + 1) << "draw " << draw << " row " << row;
            if (s.sel_arr[row] == 4) ++answer_rows[row];
        }
        int outside = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                outside += page[y * machine::kWidth + x] != 0 && (y < 200 || y >= 300 || x < 370);
        ASSERT_EQ(outside, 0);
    }
    // In 60 fair draws the answer would miss a given row with a chance of 0.8 to the 60th, under
    // two in a million.
    for (int row = 0; row < 5; ++row) EXPECT_GT(answer_rows[row], 0) << row;
}

} // namespace
