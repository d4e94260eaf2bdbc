// The question store: test and practice set-up, the text loader and the answer choices.
#include <gtest/gtest.h>

#include "text/sjis.h"
#include "data/strsel.h"
#include "support/data_files.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using namespace ktdtest;

// The shared parts as the application object holds them: one of each.
struct Store : virtual Files, virtual DataArrange, virtual RecordFileGet, virtual QuesStrSel {
    Store()
    {
        f_quesnum = 300;
        sjis::copy(f_datfile, "q.dat");
        for (int i = 0; i < 300; ++i) a_order[i] = static_cast<std::int16_t>(i);   // file order
    }
    // Only the questions for which `in` holds are in the study range.
    template <class F>
    void range(F in)
    {
        for (int q = 0; q < 300; ++q) dc_jidai[q] = in(q) ? 0 : 1;
        dc_junre.fill(0);
        dc_mitudo.fill(0);
        da_seljidai.fill(1);
        da_seljidai[1] = 0;
    }
    std::vector<int> set() const { return {dq_set.begin(), dq_set.begin() + dq_num}; }
};

std::vector<int> seq(int from, int count, int step = 1)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(from + i * step);
    return v;
}

TEST(Store, OneOfEachSharedPart)
{
    Store s;
    Files& f = s;
    EXPECT_EQ(&f, static_cast<Files*>(static_cast<Options*>(static_cast<DataArrange*>(&s))));
    EXPECT_EQ(&f, static_cast<Files*>(static_cast<RecordFileGet*>(&s)));
    EXPECT_EQ(&f, static_cast<Files*>(static_cast<DataSet*>(&s)));
    EXPECT_EQ(s.f_format, 0);    // set by the score records' constructor
    EXPECT_STREQ(s.f_recext, ".rec");
}

TEST(TestSetUp, ResumesAfterARunAboveSixtyPercentAndRestartsOtherwise)
{
    Store s;
    s.range([](int q) { return q % 2 == 0; });
    s.ds_set_siken(0);
    EXPECT_EQ(s.set(), seq(0, 10, 2));
    EXPECT_EQ(s.ds_resume, 18);
    EXPECT_EQ(s.ds_none, 0);

    s.ds_set_siken(70);   // the tenth, still unlearned, is taken again
    EXPECT_EQ(s.set(), seq(18, 10, 2));
    s.rf_streak[36] = 1;  // answered right at the first try this time
    s.ds_set_siken(70);
    EXPECT_EQ(s.set(), seq(38, 10, 2));

    s.ds_set_siken(60);
    EXPECT_EQ(s.set(), seq(0, 10, 2));

    s.ds_resume = 900;    // outside the order: from the start
    s.ds_set_siken(100);
    EXPECT_EQ(s.set(), seq(0, 10, 2));
}

TEST(TestSetUp, StreakOneOnlyOnTheThirdPassAndLearnedNever)
{
    Store s;
    s.range([](int q) { return q >= 280; });   // 20 questions at the end of the order
    for (int q = 280; q < 300; ++q) s.rf_streak[q] = q % 2 ? 1 : 2;
    s.rf_streak[283] = 0;
    s.rf_streak[297] = 0;
    s.ds_resume = 290;
    s.ds_set_siken(90);
    // Unlearned from the resume position, then from the start, then streak 1 in order.
    EXPECT_EQ(s.set(), (std::vector<int>{297, 283, 281, 285, 287, 289, 291, 293, 295, 299}));
    EXPECT_EQ(s.ds_wrap, 3);   // the tenth came at the very end of the third pass

    s.rf_streak.fill(2);
    s.ds_set_siken(0);
    EXPECT_EQ(s.dq_num, 0);
    EXPECT_EQ(s.ds_none, 1);
    EXPECT_EQ(s.ds_wrap, 3);
}

TEST(TestSetUp, QuestionsOutsideTheTablesAreNeverTaken)
{
    Store s;
    s.range([](int q) { return q < 12; });
    s.dc_jidai[0] = 22;
    s.dc_junre[1] = -3;
    s.dc_mitudo[2] = 500;
    s.a_order[3] = 4000;   // a damaged order entry
    s.ds_set_siken(0);
    EXPECT_EQ(s.set(), seq(4, 8));

    s.range([](int) { return false; });   // an empty range
    s.ds_set_siken(0);
    EXPECT_EQ(s.dq_num, 0);
    EXPECT_EQ(s.ds_none, 1);
    s.ds_set_rensyu();
    EXPECT_EQ(s.ds_none, 1);
}

TEST(PracticeSetUp, ThreeQuestionsGiveSixEntriesAndSetsGoOnInOrder)
{
    Store s;
    s.range([](int q) { return q == 5 || q == 100 || q == 299; });
    s.ds_set_rensyu();
    EXPECT_EQ(s.set(), (std::vector<int>{5, 100, 299, 5, 100, 299}));

    Store p;
    p.range([](int q) { return q < 25; });
    p.ds_set_rensyu();
    EXPECT_EQ(p.set(), seq(0, 10));
    p.ds_set_rensyu();
    EXPECT_EQ(p.set(), seq(10, 10));
    p.ds_set_rensyu();
    std::vector<int> third = seq(20, 5);
    for (int q : seq(0, 5)) third.push_back(q);
    EXPECT_EQ(p.set(), third);
}

class TextLoader : public InTempDir {};

TEST_F(TextLoader, LoadsTheSetsTextsIntoTheSlotsInSetOrder)
{
    const std::vector<std::string> eras = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10"};
    auto recs = numbered_records();
    recs[250].year = "12345";                    // longer than the year slot
    recs[250].group = "甲　乙 丙  丁 戊"_sj;
    recs[12].ques = std::string(99, 'q');
    recs[12].answer = std::string(30, 'a');
    spit("q.dat", data_file(eras, {"r0", "r1", "r2"}, recs));

    Store s;
    ASSERT_EQ(s.dc_nenpyou_2(), 0);
    s.dq_num = 2;
    s.dq_set[0] = 250;
    s.dq_set[1] = 12;
    ASSERT_EQ(s.dq_load(s.f_datfile.data(), s.dc_jidainum + s.dc_junrenum + 4, s.f_quesnum), 0);
    EXPECT_STREQ(s.dq_year[0].data(), "1234");
    EXPECT_STREQ(s.dq_event[0].data(), "E250");
    EXPECT_STREQ(s.dq_ques[0].data(), "Q250");
    EXPECT_STREQ(s.dq_answer[0].data(), "A250");
    EXPECT_STREQ(s.dq_group[0].data(), "甲　乙 丙  丁 戊"_sj);
    EXPECT_EQ(s.dq_jidai[0], 250 % 11);
    EXPECT_EQ(s.dq_junre[0], 250 % 3);
    EXPECT_EQ(s.dq_mitudo[0], 250 % 2);
    EXPECT_STREQ(s.dq_year[1].data(), "1012");
    EXPECT_EQ(sjis::view(s.dq_ques[1]), std::string(99, 'q'));
    EXPECT_EQ(sjis::view(s.dq_answer[1]), std::string(30, 'a'));
    EXPECT_STREQ(s.dq_group[1].data(), "w12a w12b w12c w12d");
    EXPECT_STREQ(s.dq_file.data(), "q.dat");

    // The one-answer choices of slot 0: the full-width blank stays inside a word, the
    // fifth word is dropped; the answer is choice 4.
    s.sel_set_itimon(0);
    EXPECT_STREQ(s.sel_str[0].data(), "甲　乙"_sj);
    EXPECT_STREQ(s.sel_str[1].data(), "丙"_sj);
    EXPECT_STREQ(s.sel_str[2].data(), "丁"_sj);
    EXPECT_STREQ(s.sel_str[3].data(), "戊"_sj);
    EXPECT_STREQ(s.sel_str[4].data(), "A250");

    // A missing file keeps the slots; a short file keeps the slots it never reaches.
    EXPECT_EQ(s.dq_load("none.dat", 18, 300), 1);
    EXPECT_STREQ(s.dq_event[0].data(), "E250");
    recs.resize(100);
    spit("q.dat", data_file(eras, {"r0", "r1", "r2"}, recs));
    s.dq_set[0] = 13;
    ASSERT_EQ(s.dq_load("q.dat", 18, 300), 0);
    EXPECT_STREQ(s.dq_event[0].data(), "E13");
    s.dq_set[0] = 200;
    ASSERT_EQ(s.dq_load("q.dat", 18, 300), 0);
    EXPECT_STREQ(s.dq_event[0].data(), "E13");
}

TEST(AnswerChoices, WordGroupsOfAnyLength)
{
    Store s;
    s.dq_num = 1;
    sjis::copy(s.dq_answer[0], "正解"_sj);
    struct Case {
        const char* group;
        std::vector<std::string> choices;
    } cases[] = {
        {"a  b  c  d", {"a", "b", "c", "d"}},
        {" a b c d e f ", {"a", "b", "c", "d"}},
        {"only two", {"only", "two", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        for (auto& t : s.sel_str) sjis::copy(t, "stale");
        sjis::copy(s.dq_group[0], c.group);
        s.sel_set_itimon(0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sjis::view(s.sel_str[i]), c.choices[i]) << c.group << " " << i;
        EXPECT_STREQ(s.sel_str[4].data(), "正解"_sj);
    }
    // A 40-byte answer is cut to the choice buffer at a character boundary.
    sjis::copy(s.dq_answer[0], "a" + std::string("長い答え長い答え長い答え長い答え長い答え"_sj));
    s.sel_set_itimon(0);
    EXPECT_EQ(sjis::view(s.sel_str[4]), "a" + std::string("長い答え長い答え長い答え長い答え"_sj));
    s.sel_set_itimon(10);   // no such slot: nothing changes
    s.sel_set_itimon(-1);
}

TEST(Tokens, SplitAtSingleByteBlanksIntoTheTable)
{
    Str t;
    t.s_token("  x　y  z "_sj);
    ASSERT_EQ(t.s_num, 2);
    EXPECT_STREQ(t.s_tok[0].data(), "x　y"_sj);
    EXPECT_STREQ(t.s_tok[1].data(), "z");
    std::string many;
    for (int i = 0; i < 30; ++i) many += "w ";
    t.s_token(many.c_str());
    EXPECT_EQ(t.s_num, 18);
    t.s_token(nullptr);
    EXPECT_EQ(t.s_num, 0);
}

TEST(ChartColour, FromTheTimesAskedAndTheStreak)
{
    Store s;
    struct Case {
        int asked, streak, code;
    } cases[] = {{0, 0, 8}, {0, 2, 8}, {1, 2, 12}, {3, 1, 10}, {2, 0, 5}, {4, 3, 5}, {1, -1, 5}};
    for (const auto& c : cases) {
        s.rf_asked[7] = static_cast<std::int16_t>(c.asked);
        s.rf_streak[7] = static_cast<std::int16_t>(c.streak);
        s.sc_color(7);
        EXPECT_EQ(s.sc_colcode, c.code) << c.asked << " " << c.streak;
    }
    s.sc_color(300);
    EXPECT_EQ(s.sc_colcode, 8);
    s.sc_colornow(-4);
    EXPECT_EQ(s.sc_colcode, 5);
}

} // namespace
