// The question store: question order and store counters, the ten question slots with
// their text loader, and the test and practice set-up.
#pragma once

#include <array>
#include <cstdint>

#include "data/dataarrange.h"
#include "data/files.h"
#include "data/recordfile.h"
#include "data/str.h"

inline constexpr int kSetMax = 10;
inline constexpr std::size_t kOrderTable = 600;

class ScoreChartColor : public virtual Files, public virtual DataArrange, public virtual RecordFileGet {
public:
    ScoreChartColor();

    std::int16_t sc_colcode = 0;   // chart status of the question last classified

    // 8 not yet asked, else as sc_colornow.
    void sc_color(int q);
    // From the streak alone: 12 streak 2, 10 streak 1, 5 otherwise.
    void sc_colornow(int q);
};

class ScoreSheet : public virtual Files, public virtual DataArrange, public virtual RecordFileGet {
public:
    ScoreSheet();
};

class Array {
public:
    Array();

    std::array<std::int16_t, kOrderTable> a_order{};   // the question order
    std::array<std::int16_t, kOrderTable> a_used{};    // store counter, by question number

    // The order for n questions (shuffled when shuffle is 1, else file order) and their
    // counters cleared.
    void getarr(int shuffle, int n);
};

class DataOfQues : public ScoreChartColor, public ScoreSheet, public Str, public Array,
                   public virtual Files, public virtual DataArrange, public virtual RecordFileGet {
public:
    DataOfQues();
    ~DataOfQues();

    std::array<std::array<char, 127>, 5> dq_work{};   // words and lines of one record
    std::array<char, 14> dq_file{};                   // the file being loaded
    std::array<std::array<char, 5>, kSetMax> dq_year{};
    std::array<std::array<char, 35>, kSetMax> dq_event{};
    std::array<std::array<char, 100>, kSetMax> dq_ques{};
    std::array<std::array<char, 41>, kSetMax> dq_answer{};
    std::array<std::array<char, 120>, kSetMax> dq_group{};
    std::array<std::int16_t, kSetMax> dq_jidai{};
    std::array<std::int16_t, kSetMax> dq_junre{};
    std::array<std::int16_t, kSetMax> dq_mitudo{};
    std::int16_t dq_num = 0;                          // questions in the set, 0-10
    std::array<std::int16_t, kSetMax> dq_set{};       // question number of set question k

    // Loads the texts of the set questions from the question data file `name`, whose
    // header is `skip` lines and which holds n records; reads the file from its start
    // every time. 0 when the file was opened, 1 when not (the slots keep their texts).
    std::int16_t dq_load(const char* name, int skip, int n);
};

class DataSet : public DataOfQues {
public:
    DataSet();

    std::int16_t ds_pick = 0;     // the question examined is taken
    std::int16_t ds_wrap = 0;     // passes over the end of the order
    std::int16_t ds_none = 0;     // the last set-up found nothing
    std::int16_t ds_resume = 0;   // where the next test set-up continues
    std::int16_t ds_pos = 0;      // order position examined

    // A test set, `rate` the first-try percentage of the previous run.
    void ds_set_siken(int rate);
    void ds_set_rensyu();
    void see_rec(int q);
    void see_arr(int q);
};
