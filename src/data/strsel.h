// Answer choices: the random order table and the five choices of a one-answer question.
#pragma once

#include <array>
#include <cstdint>

#include "data/files.h"
#include "data/dataarrange.h"
#include "data/recordfile.h"
#include "data/store.h"
#include "data/str.h"

class QuesStrSel : public DataSet, public virtual Files, public virtual DataArrange,
                   public virtual RecordFileGet {
public:
    QuesStrSel();
    ~QuesStrSel();

    std::array<std::int16_t, 15> sel_arr{};               // random order table
    std::array<std::array<char, 35>, 5> sel_str{};        // 0-3 wrong choices, 4 the answer

    // A random permutation of 0 .. n-1 in the first n entries (n within the table).
    void sel_putarr(int n);
    // The choices of set question k: the first four words of its group (missing ones
    // empty) and its answer.
    void sel_set_itimon(int k);
    // Shuffles the five choices and draws them at x 370, y 200 + 20 i.
    void sel_table_itimon();
};
