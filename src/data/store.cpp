/*
 * Classifies questions for the score chart, picks up to ten of them for a test or practice set,
 * and loads their texts. Both set-ups walk a_order, which getarr has to fill first, filter by
 * da_inrange and see_arr, and leave the numbers in dq_set with their count in dq_num. dq_load
 * matches those numbers against the records of the data file, so it has to run after a set-up.
 */
#include "data/store.h"

#include <algorithm>
#include <string>

#include "text/sjis.h"
#include "dos/textio.h"
#include "formats/questiondata.h"

namespace {

bool is_question(int q) { return q >= 0 && static_cast<std::size_t>(q) < kQuesTable; }

} // namespace

// ---- ScoreChartColor ------------------------------------------------------------------

ScoreChartColor::ScoreChartColor() = default;

void ScoreChartColor::sc_color(int q)
{
    if (!is_question(q) || rf_asked[q] == 0)
        sc_colcode = 8;
    else
        sc_colornow(q);
}

void ScoreChartColor::sc_colornow(int q)
{
    const int streak = is_question(q) ? rf_streak[q] : 0;
    sc_colcode = streak == 2 ? 12 : streak == 1 ? 10 : 5;
}

ScoreSheet::ScoreSheet() = default;

Array::Array() = default;

// ---- DataOfQues -----------------------------------------------------------------------

DataOfQues::DataOfQues() = default;

DataOfQues::~DataOfQues() = default;

std::int16_t DataOfQues::dq_load(const char* name, int skip, int n)
{
    if (!name) return 1;
    sjis::copy(dq_file, name);
    std::string in;
    if (!textio::read(name, in)) return 1;

    // Clamped before the cast so that a large n cannot wrap in 16 bits; ques_walk then caps it at
    // the table size.
    const int records = static_cast<int>(ques_walk(static_cast<std::int16_t>(std::clamp(n, 0, 32767))));
    const int count = std::clamp<int>(dq_num, 0, kSetMax);
    // A short file: the slots it does not reach keep their texts.
    formats::read_question_texts(in, skip, records, [&](int r, const formats::RecordTexts& t) {
        auto& [year, event, ques, answer, group] = dq_work;
        sjis::copy(year, t.year.text);
        sjis::copy(event, t.event.text);
        sjis::copy(ques, t.sentence.text);
        sjis::copy(answer, t.answer.text);
        sjis::copy(group, t.choices.text);
        for (int k = 0; k < count; ++k) {
            // No break after a match: a practice set can hold one question twice, and both slots
            // need its texts.
            if (dq_set[k] != r) continue;
            sjis::copy(dq_year[k], sjis::view(year));
            sjis::copy(dq_event[k], sjis::view(event));
            sjis::copy(dq_ques[k], sjis::view(ques));
            sjis::copy(dq_answer[k], sjis::view(answer));
            sjis::copy(dq_group[k], sjis::view(group));
            dq_jidai[k] = dc_jidai[r];
            dq_junre[k] = dc_junre[r];
            dq_mitudo[k] = dc_mitudo[r];
        }
    });
    return 0;
}

// ---- DataSet --------------------------------------------------------------------------

DataSet::DataSet() { ds_none = 0; }

void DataSet::see_rec(int q)
{
    if (!is_question(q)) return;
    // A streak of 0 is taken on any pass, a streak of 1 only once ds_wrap is 2, and a higher
    // streak not at all.
    if (rf_streak[q] == 0) ds_pick = 1;
    if (rf_streak[q] == 1 && ds_wrap > 1) ds_pick = 1;
}

void DataSet::see_arr(int q)
{
    if (!is_question(q) || a_used[q] != 0) {
        ds_pick = 0;
        return;
    }
    a_used[q] = 1;
    ds_pick = 1;
}

void DataSet::ds_set_siken(int rate)
{
    ds_none = 0;
    dq_num = 0;
    ds_wrap = 0;
    const int last = static_cast<int>(ques_walk(f_quesnum)) - 1;
    // A rate of 60 or less starts again at the front of the order; a higher one goes on from the
    // position examined last.
    ds_pos = (rate > 60 && ds_resume >= 0 && ds_resume <= last) ? ds_resume : 0;
    for (std::size_t i = 0; i < ques_walk(f_quesnum); ++i) a_used[i] = 0;

    int n = 0;
    bool passed_end = false;
    while (last >= 0) {
        if (passed_end) {
            ds_pos = 0;
            passed_end = false;
        }
        ds_resume = ds_pos;
        const int q = a_order[ds_pos];
        ds_pick = 0;
        if (da_inrange(q)) {
            see_rec(q);
            // Runs only for a question see_rec took, so one passed over now stays unmarked and can
            // still be taken on a later pass.
            if (ds_pick == 1) see_arr(q);
        }
        if (ds_pick == 1) dq_set[n++] = static_cast<std::int16_t>(q);
        if (ds_pos == last) {
            ++ds_wrap;
            passed_end = true;
        }
        if (ds_wrap == 3) break;
        ++ds_pos;
        if (n == kSetMax) break;
    }
    dq_num = static_cast<std::int16_t>(n);
    if (n == 0) ds_none = 1;
}

void DataSet::ds_set_rensyu()
{
    ds_none = 0;
    dq_num = 0;
    ds_wrap = 0;
    ds_pos = 0;
    const int last = static_cast<int>(ques_walk(f_quesnum)) - 1;

    int n = 0;
    while (n < kSetMax && last >= 0) {
        const int q = a_order[ds_pos];
        ds_pick = 0;
        if (da_inrange(q)) see_arr(q);
        if (ds_pick == 1) dq_set[n++] = static_cast<std::int16_t>(q);
        int next = ds_pos + 1;
        if (ds_pos == last) {
            ++ds_wrap;
            // Clearing the marks lets the second pass take the same questions again: with four in
            // range and none marked at the start, the set gets eight.
            for (std::size_t i = 0; i <= static_cast<std::size_t>(last); ++i) a_used[i] = 0;
            next = 0;
        }
        if (ds_wrap == 2) break;
        ds_pos = static_cast<std::int16_t>(next);
    }
    dq_num = static_cast<std::int16_t>(n);
    if (n == 0) ds_none = 1;
}
