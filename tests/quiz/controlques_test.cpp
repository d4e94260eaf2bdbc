// Whole question runs through the headless host's script: the main pass, the redo
// passes, ESC, and the three question modes as a user drives them.
#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "support/quiz_world.h"

namespace {

using ktdtest::Picture;
using ktdtest::QuizWorld;
using ktdtest::Script;
using ktdtest::qpal;
using ktdtest::year_text;
using Orders = std::vector<std::vector<int>>;

int row_top(int i) { return 96 + 24 * i; }

// Set questions: era 0 (before the common era) and others, 3- and 4-digit years.
const std::vector<int> kSet = {3, 151, 10, 200};

int row_of(const std::vector<int>& order, int value)
{
    return static_cast<int>(std::find(order.begin(), order.end(), value) - order.begin());
}

// The orders a run will draw, found on a machine of their own: the script has to be
// written before the machine that runs it starts.
Orders plan(QuizWorld& w, int n, int askings)
{
    w.start("");
    return w.predict_orders(n, askings);
}

// Drives one asking of set question q: `misses` wrong confirmations, then the right one.
// In the one-answer mode `asking` counts every asking of the run (main and redo passes).
void ask(Script& s, const Orders& orders, int mode, const std::vector<int>& set, int q,
         int asking, int& cursor, int misses = 0)
{
    if (mode == 0) {
        for (int i = 0; i < misses; ++i)
            s.year("9");
        s.year(year_text(set[q]));
        return;
    }
    const std::vector<int>& order = (mode == 1) ? orders[0] : orders[1 + asking];
    const int right = row_of(order, mode == 1 ? q : 4);
    for (int i = 0; i < misses; ++i) {
        const int wrong = (right == 0) ? 1 : 0;
        s.pick(cursor, wrong);
        cursor = wrong;
    }
    s.pick(cursor, right);
    cursor = right;
}

// Pixels of palette colour c inside the pointer cell of row i.
int pointer_pixels(QuizWorld& w, int i, int c)
{
    return w.count(c, 12, row_top(i) + 2, 21, row_top(i) + 21);
}
int pointer_pixels(const Picture& p, int i, int c)
{
    return p.count(qpal(c), 12, row_top(i) + 2, 21, row_top(i) + 21);
}

void expect_background_restored(QuizWorld& w)
{
    const auto& c = w.m().palette[0];
    EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{1, 3, 5}));
}

int digits_of(std::initializer_list<int> qnums)
{
    int n = 0;
    for (int q : qnums)
        n += static_cast<int>(year_text(q).size());
    return n;
}

TEST(RunBooking, FirstTriesAreBookedWithATruncatedPercentage)
{
    ktdtest::Engine e;
    e.cq_rate = 42;
    e.dq_num = 0;
    e.cq_chk();
    EXPECT_EQ(e.cq_rate, 42);   // an empty set leaves the percentage alone

    e.dq_num = 9;
    e.cq_okcnt = 6;
    e.q_no = 3;
    e.mis_now = 0;
    e.cq_chk();
    EXPECT_EQ(e.cq_ok[3], 1);
    EXPECT_EQ(e.cq_okcnt, 7);
    EXPECT_EQ(e.cq_rate, 77);   // 700 / 9 = 77.7...

    e.q_no = 4;
    e.mis_now = 1;
    e.cq_chk();
    EXPECT_EQ(e.cq_ok[4], 0);
    EXPECT_EQ(e.mis_tab[4], 1);
    EXPECT_EQ(e.cq_okcnt, 7);

    e.qm_chk(4);
    EXPECT_EQ(e.mis_any, 0);    // mark 4 lies beyond the first four
    e.qm_chk(5);
    EXPECT_EQ(e.mis_any, 1);
    e.mis_now = 0;
    e.qm_mark(4);
    e.qm_chk(9);
    EXPECT_EQ(e.mis_any, 0);
}

class AllRight : public ::testing::TestWithParam<int> {};

TEST_P(AllRight, EveryQuestionRightAtFirstTryBooksAllAndMarksNone)
{
    const int mode = GetParam();
    const int n = static_cast<int>(kSet.size());
    QuizWorld w;
    const Orders orders = plan(w, n, mode == 2 ? n : 0);
    Script s;
    int cursor = 0;
    for (int q = 0; q < n; ++q)
        ask(s, orders, mode, kSet, q, q, cursor);

    w.start(s.str());
    w.load_set(kSet, mode);
    w.e().cq_rate = 13;
    ASSERT_EQ(w.predict_orders(n, mode == 2 ? n : 0), orders);
    ASSERT_TRUE(w.run());

    auto& e = w.e();
    EXPECT_EQ(e.q_esc, 0);
    EXPECT_EQ(e.cq_okcnt, n);
    EXPECT_EQ(e.cq_rate, 100);
    for (int q = 0; q < n; ++q) {
        EXPECT_EQ(e.cq_ok[q], 1) << q;
        EXPECT_EQ(e.mis_tab[q], 0) << q;
        EXPECT_EQ(e.a_used[kSet[q]], 1) << q;
        // The right mark "O" in colour 12; neither "X" (13) nor "-" (9).
        EXPECT_GT(pointer_pixels(w, q, 12), 0) << q;
        EXPECT_EQ(pointer_pixels(w, q, 13), 0) << q;
        EXPECT_EQ(pointer_pixels(w, q, 9), 0) << q;
    }
    EXPECT_EQ(pointer_pixels(w, n, 8), 10 * 20);   // rows below the set stay empty
    expect_background_restored(w);
    // Sound off: the bell of every keyed digit and nothing else, no pause at all.
    EXPECT_EQ(w.count_log("bel"), mode == 0 ? digits_of({3, 151, 10, 200}) : 0);
    EXPECT_EQ(w.log_delay_ms(), 0);
    EXPECT_EQ(w.m().cell(46, 4).byte, ' ');   // the text screen is cleared at the end

    if (mode == 0) {   // every keyed year was erased from the entry box
        EXPECT_EQ(w.count(15, 354, 99, 629, 145), 276 * 47);
    }
    if (mode == 1) {
        // Every event went over to its row and is grey in the event table.
        EXPECT_EQ(w.count(4, 360, 124, 630, 124 + 20 * n), 0);
        EXPECT_GT(w.count(8, 360, 124, 630, 124 + 20 * n), 0);
        for (int q = 0; q < n; ++q) {
            EXPECT_EQ(e.sel_arr[e.q_ansrow[q]], q);
            EXPECT_GT(w.count(4, 73, row_top(q) + 3, 349, row_top(q) + 19), 0) << q;
        }
    }
    if (mode == 2) {   // the candidate box is clear once the last question is done
        EXPECT_EQ(w.count(4, 354, 178, 629, 306), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AllRight, ::testing::Values(0, 1, 2));

TEST(QuizRun, ModeOutsideTheThreeAsksNothing)
{
    QuizWorld w;
    w.start("");
    w.load_set(kSet, 3);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.e().cq_okcnt, 4);   // nothing asked, so nothing missed
    EXPECT_EQ(w.count_log("bel"), 0);
}

// Year entry, sound off: q0 misses once and q2 twice in the main pass; in the first redo
// pass q0 is right and q2 misses again, so the second redo pass asks q2 alone.
TEST(QuizRun, MissedQuestionsAreAskedAgainInSetOrderUntilRightWithoutAMiss)
{
    QuizWorld w;
    const std::string y0 = year_text(kSet[0]), y1 = year_text(kSet[1]), y2 = year_text(kSet[2]),
                      y3 = year_text(kSet[3]);
    Script s;
    s.year("1").shot(w.path("x.png"));
    s.year(y0).shot(w.path("dash.png"));
    s.year(y1);
    s.year("99").year("98").year(y2);
    s.year(y3);
    s.shot(w.path("redo1.png")).year(y0);
    s.year("1").year(y2);
    s.shot(w.path("redo2.png")).year(y2);
    w.start(s.str());
    w.load_set(kSet, 0);
    ASSERT_TRUE(w.run());

    auto& e = w.e();
    EXPECT_EQ(e.cq_ok, (std::array<std::int16_t, 10>{0, 1, 0, 1}));
    EXPECT_EQ(e.cq_okcnt, 2);
    EXPECT_EQ(e.cq_rate, 50);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(e.mis_tab[q], 0) << q;
        EXPECT_EQ(e.a_used[kSet[q]], e.cq_ok[q]) << q;
    }
    const int keyed = 1 + 2 * static_cast<int>(y0.size()) + static_cast<int>(y1.size()) + 4 +
                      3 * static_cast<int>(y2.size()) + 1 + static_cast<int>(y3.size());
    EXPECT_EQ(w.count_log("bel"), keyed + 4);   // a bell per digit and per wrong attempt
    expect_background_restored(w);

    const Picture x(w.path("x.png"));
    ASSERT_TRUE(x.ok());
    EXPECT_GT(pointer_pixels(x, 0, 13), 0);   // "X" in colour 13 on fill 12
    EXPECT_GT(pointer_pixels(x, 0, 12), 100);
    EXPECT_EQ(x.at(5, 5), qpal(0));           // the main pass keeps the usual background
    const auto year_ink = [](const Picture& p, int i) {
        return p.count(qpal(4), 24, row_top(i) + 3, 69, row_top(i) + 19);
    };
    EXPECT_GT(year_ink(x, 0), 0);             // the right year is shown after the miss

    const Picture dash(w.path("dash.png"));
    ASSERT_TRUE(dash.ok());
    EXPECT_GT(pointer_pixels(dash, 0, 9), 0);   // "-" in colour 9 on fill 8
    EXPECT_EQ(pointer_pixels(dash, 0, 13), 0);
    EXPECT_EQ(pointer_pixels(dash, 0, 12), 0);
    EXPECT_EQ(pointer_pixels(dash, 1, 12), 10 * 20);   // the next row is current

    // Redo pass 1: the background of the redo phase; the marked rows lost their years
    // (their cells in the empty colours, 14 for the era before the common era), the
    // others keep theirs; the row asked has its pointer in colour 10.
    const Picture r1(w.path("redo1.png"));
    ASSERT_TRUE(r1.ok());
    EXPECT_EQ(r1.at(5, 5), ktdtest::kRedoBackground);
    EXPECT_EQ(year_ink(r1, 0), 0);
    EXPECT_GT(year_ink(r1, 1), 0);
    EXPECT_EQ(year_ink(r1, 2), 0);
    EXPECT_GT(year_ink(r1, 3), 0);
    EXPECT_EQ(r1.count(qpal(14), 24, row_top(0) + 2, 69, row_top(0) + 21), 46 * 20);
    EXPECT_EQ(pointer_pixels(r1, 0, 10), 10 * 20);
    EXPECT_GT(pointer_pixels(r1, 2, 9), 0);

    // Redo pass 2 asks q2 alone; q0, right in pass 1, keeps its year and shows "O".
    const Picture r2(w.path("redo2.png"));
    ASSERT_TRUE(r2.ok());
    EXPECT_EQ(r2.at(5, 5), ktdtest::kRedoBackground);
    EXPECT_GT(year_ink(r2, 0), 0);
    EXPECT_EQ(year_ink(r2, 2), 0);
    EXPECT_GT(pointer_pixels(r2, 0, 12), 0);
    EXPECT_EQ(pointer_pixels(r2, 2, 10), 10 * 20);
}

// ESC in the main pass, in every mode: at the first question, or at the second after the
// first was answered with a miss (so a redo pass would be due).
struct EscCase {
    int mode;
    bool after_a_miss;
};

void PrintTo(const EscCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << (c.after_a_miss ? ", after a miss" : ", at once");
}

class EscInMainPass : public ::testing::TestWithParam<EscCase> {};

TEST_P(EscInMainPass, EndsTheRunAtOnceWithNothingBooked)
{
    const auto [mode, after_a_miss] = GetParam();
    QuizWorld w;
    const Orders orders = plan(w, 4, 2);
    Script s;
    int cursor = 0;
    if (after_a_miss)
        ask(s, orders, mode, kSet, 0, 0, cursor, 1);
    if (mode == 0)
        s.digits("12");
    s.key("ESC");
    w.start(s.str());
    w.load_set(kSet, mode);
    w.e().cq_rate = 42;
    w.predict_orders(4, 2);
    ASSERT_TRUE(w.run());   // a redo pass would have asked for more input

    auto& e = w.e();
    const int esc_row = after_a_miss ? 1 : 0;
    EXPECT_EQ(e.q_esc, 1);
    EXPECT_EQ(e.q_no, esc_row);
    EXPECT_EQ(e.cq_okcnt, 0);
    EXPECT_EQ(e.cq_rate, after_a_miss ? 0 : 42);
    EXPECT_EQ(e.mis_tab[0], after_a_miss ? 1 : 0);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(e.cq_ok[q], 0) << q;
        EXPECT_EQ(e.a_used[kSet[q]], 0) << q;
    }
    EXPECT_EQ(pointer_pixels(w, esc_row, 12), 10 * 20);   // no mark on the row left
    expect_background_restored(w);
    if (mode == 0) {
        EXPECT_EQ(w.count(4, 354, 99, 629, 145), 0);    // the entry was erased
    }
    if (mode == 2) {
        EXPECT_EQ(w.count(4, 354, 178, 629, 306), 0);   // candidates cleared
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EscInMainPass,
                         ::testing::Values(EscCase{0, false}, EscCase{0, true}, EscCase{1, false},
                                           EscCase{1, true}, EscCase{2, false}, EscCase{2, true}));

TEST(QuizRun, EscInARedoPassStillRaisesTheStoreCounters)
{
    QuizWorld w;
    Script s;
    s.year("5").year(year_text(kSet[0]));
    s.year(year_text(kSet[1]));
    s.year("5").year(year_text(kSet[2]));
    s.year(year_text(kSet[3]));
    s.shot(w.path("redo.png")).key("ESC");
    w.start(s.str());
    w.load_set(kSet, 0);
    ASSERT_TRUE(w.run());

    auto& e = w.e();
    EXPECT_EQ(e.q_esc, 1);
    EXPECT_EQ(e.cq_rate, 50);
    EXPECT_EQ(e.a_used[kSet[0]], 0);
    EXPECT_EQ(e.a_used[kSet[1]], 1);
    EXPECT_EQ(e.a_used[kSet[2]], 0);
    EXPECT_EQ(e.a_used[kSet[3]], 1);
    EXPECT_EQ(e.mis_tab[0], 0);   // left with ESC and no miss
    EXPECT_EQ(e.mis_tab[2], 1);   // not reached: still marked
    EXPECT_EQ(Picture(w.path("redo.png")).at(5, 5), ktdtest::kRedoBackground);
    expect_background_restored(w);
}

TEST(QuizRun, SoundOnPlaysTheTunesInsteadOfTheBellAndNoOtherPause)
{
    QuizWorld w;
    Script s;
    s.year("7").year(year_text(kSet[0]));   // one miss, then right
    s.year(year_text(kSet[1]));
    s.year(year_text(kSet[0]));            // redo pass
    w.start(s.str());
    w.load_set({kSet[0], kSet[1]}, 0);
    w.e().o_sound = 1;
    ASSERT_TRUE(w.run());

    EXPECT_EQ(w.count_log("sound 600"), 3);    // the rising run once per right answer
    EXPECT_EQ(w.count_log("sound 100"), 3);    // one buzz: three low pairs
    EXPECT_EQ(w.log_delay_ms(), 3 * 320 + 240);
    // Only the digits ring the bell; a miss plays the buzz instead.
    EXPECT_EQ(w.count_log("bel"), 1 + digits_of({kSet[0], kSet[1], kSet[0]}));
}

// ---- year entry -----------------------------------------------------------------------

struct EntryCase {
    const char* name;
    const char* keys;   // script lines of the first asking, "|" between them
    bool right;         // right at the first try
    int bells;          // bells of the first asking
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class YearEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(YearEntry, JudgesTheKeyedTextExactly)
{
    const EntryCase c = GetParam();
    QuizWorld w;
    Script s;
    const std::string keys = c.keys;
    for (std::size_t at = 0; at < keys.size();) {
        const std::size_t bar = std::min(keys.find('|', at), keys.size());
        s.line(keys.substr(at, bar - at));
        at = bar + 1;
    }
    if (!c.right)
        s.year("118");   // the redo pass
    w.start(s.str());
    w.load_set({3}, 0);   // year "118"
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.e().cq_ok[0], c.right ? 1 : 0);
    EXPECT_EQ(w.count_log("bel"), c.bells + (c.right ? 0 : 3));
    EXPECT_EQ(w.count(15, 354, 99, 629, 145), 276 * 47);   // nothing left in the entry box
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YearEntry,
    ::testing::Values(
        EntryCase{"plain", "key KP1|key KP1|key KP8|key RETURN", true, 3},
        EntryCase{"empty_return", "key RETURN|key KP1|key KP1|key KP8|key RETURN", false, 1 + 3},
        EntryCase{"leading_zero", "key KP0|key KP1|key KP1|key KP8|key RETURN|key KP1|key KP1|key KP8|key RETURN",
                  false, 4 + 1 + 3},
        EntryCase{"fifth_digit_judges", "key KP1|key KP1|key KP8|key KP1|key KP1|key KP1|key KP1|key KP8|key RETURN",
                  false, 5 + 1 + 3},
        EntryCase{"bs_before_fifth", "key KP1|key KP1|key KP9|key BS|key KP8|key RETURN", true, 4},
        EntryCase{"bs_after_fifth",
                  "key KP1|key KP1|key KP8|key KP0|key KP0|key BS|key KP1|key KP1|key KP8|key RETURN",
                  false, 5 + 1 + 3},
        EntryCase{"del_clears", "key KP4|key KP5|key DEL|key KP1|key KP1|key KP8|key RETURN", true, 5},
        EntryCase{"bs_del_on_empty", "key BS|key DEL|key KP1|key KP1|key KP8|key RETURN", true, 3},
        EntryCase{"main_keyboard_digits_ignored", "key 1|key 1|key 8|key KP1|key KP1|key KP8|key RETURN",
                  true, 3}),
    [](const ::testing::TestParamInfo<EntryCase>& i) { return std::string(i.param.name); });

// ---- ordering -------------------------------------------------------------------------

TEST(Ordering, OneQuestionSetIsRightAtOnceWhereverTheCursorWas)
{
    QuizWorld w;
    w.start("key RETURN\n");
    w.load_set({kSet[0]}, 1);
    w.e().q_cursor = 6;
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.e().cq_ok[0], 1);
    EXPECT_EQ(w.e().q_cursor, 0);
    EXPECT_EQ(w.e().q_ansrow[0], 0);
}

// q0 right; q1 confirms at once, on q0's greyed row where the cursor stayed: a miss; the
// redo pass gives q1 its event back in the table and empties its cell on the left.
TEST(Ordering, GreyedRowStaysSelectableAndIsWrong)
{
    const std::vector<int> set = {kSet[0], kSet[1], kSet[2]};
    QuizWorld w;
    const Orders orders = plan(w, 3, 0);
    Script s;
    int cursor = 0;
    ask(s, orders, 1, set, 0, 0, cursor);
    const int greyed = cursor;
    s.key("RETURN");
    ask(s, orders, 1, set, 1, 0, cursor);
    ask(s, orders, 1, set, 2, 0, cursor);
    s.shot(w.path("redo.png"));
    ask(s, orders, 1, set, 1, 0, cursor);
    w.start(s.str());
    w.load_set(set, 1);
    w.predict_orders(3, 0);
    ASSERT_TRUE(w.run());

    auto& e = w.e();
    EXPECT_EQ(e.cq_ok, (std::array<std::int16_t, 10>{1, 0, 1}));
    EXPECT_EQ(e.q_ansrow[0], greyed);
    const Picture r(w.path("redo.png"));
    ASSERT_TRUE(r.ok());
    const auto table_row = [&](int row, int c) {
        return r.count(qpal(c), 367, 124 + 20 * row, 630, 124 + 20 * row + 15);
    };
    EXPECT_GT(table_row(e.q_ansrow[1], 4), 0);   // back in colour 4
    EXPECT_EQ(table_row(e.q_ansrow[1], 8), 0);
    EXPECT_EQ(table_row(e.q_ansrow[0], 4), 0);   // the others stay grey
    EXPECT_EQ(table_row(e.q_ansrow[2], 4), 0);
    const auto event_ink = [&](int i) {
        return r.count(qpal(4), 73, row_top(i) + 3, 349, row_top(i) + 19);
    };
    EXPECT_GT(event_ink(0), 0);
    EXPECT_EQ(event_ink(1), 0);
    EXPECT_GT(event_ink(2), 0);
    // Region 1 (q1 = record 151): its empty event cell in colour 3.
    EXPECT_EQ(r.count(qpal(3), 72, row_top(1) + 2, 349, row_top(1) + 21), 278 * 20);
}

TEST(Ordering, CursorBeyondAShorterListComesBackIntoIt)
{
    const std::vector<int> set = {kSet[2], kSet[3]};
    QuizWorld w;
    const Orders orders = plan(w, 2, 0);
    Script s;
    int cursor = 1;   // where RETURN lands from row 9
    s.key("RETURN");
    const bool first_right = orders[0][1] == 0;
    if (!first_right)
        ask(s, orders, 1, set, 0, 0, cursor);
    ask(s, orders, 1, set, 1, 0, cursor);
    if (!first_right)
        ask(s, orders, 1, set, 0, 0, cursor);
    w.start(s.str());
    w.load_set(set, 1);
    w.e().q_cursor = 9;   // left there by a longer set
    w.predict_orders(2, 0);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.e().cq_ok[0], first_right ? 1 : 0);
    EXPECT_EQ(w.e().cq_ok[1], 1);
    EXPECT_EQ(w.e().q_cursor, cursor);
}

TEST(Ordering, MouseMovesTheCursorAndAClickChooses)
{
    QuizWorld w;
    const Orders orders = plan(w, 4, 0);
    Script s;
    int cursor = 0;
    for (int q = 0; q < 4; ++q) {
        const int r = row_of(orders[0], q);
        s.line("mouse 0 " + std::to_string(20 * (r - cursor))).line("click");
        cursor = r;
    }
    w.start(s.str(), true);
    w.load_set(kSet, 1);
    w.predict_orders(4, 0);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.e().cq_okcnt, 4);
}

// ---- one question, one answer -----------------------------------------------------------

// q0 misses once (the same five in the same order), q1 is right; the redo pass shows q0's
// candidates in a new order.
TEST(OneAnswer, MissKeepsTheOrderAndEveryAskingDrawsANewOne)
{
    const std::vector<int> set = {kSet[0], kSet[1]};
    QuizWorld w;
    const Orders orders = plan(w, 2, 3);
    EXPECT_NE(orders[1], orders[3]) << "pick a clock that draws two different orders";
    Script s;
    int cursor = 0;
    s.text("q0.txt");
    ask(s, orders, 2, set, 0, 0, cursor, 1);
    ask(s, orders, 2, set, 1, 1, cursor);
    ask(s, orders, 2, set, 0, 2, cursor);
    w.start(s.str());
    w.load_set(set, 2);
    w.predict_orders(2, 3);
    ASSERT_TRUE(w.run());

    auto& e = w.e();
    EXPECT_EQ(e.cq_ok, (std::array<std::int16_t, 10>{0, 1}));
    EXPECT_EQ(e.mis_tab[0], 0);
    EXPECT_EQ(w.count_log("bel"), 1);   // the miss, sound off
    // The question sentence in the window from column 47, row 5, wrapped at column 74
    // before a double-byte character that would not fit.
    const auto rows = w.read_text("q0.txt");
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[4], std::string(46, ' ') + reinterpret_cast<const char*>(u8"これは問題3の文です。正しい"));
    EXPECT_EQ(rows[5], std::string(46, ' ') + reinterpret_cast<const char*>(u8"答えを選んで下さい"));
    EXPECT_EQ(rows[3].find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(rows[6].find_first_not_of(' '), std::string::npos);
    // Year and event of every row stay throughout.
    for (int q = 0; q < 2; ++q) {
        EXPECT_GT(w.count(4, 24, row_top(q) + 3, 69, row_top(q) + 19), 0);
        EXPECT_GT(w.count(4, 73, row_top(q) + 3, 349, row_top(q) + 19), 0);
    }
}

} // namespace
