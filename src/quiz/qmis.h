// Run state of a question run: the miss marks that drive the redo passes, and the state
// the run shares with the three question modes.
#pragma once

#include <array>
#include <cstdint>

class QMis {
public:
    // 1 = set question i is asked again in the next redo pass. Only the first dq_num
    // entries are used.
    std::array<std::int16_t, 30> mis_tab{};
    // 1 when the question being asked has had at least one wrong attempt.
    std::int16_t mis_now = 0;
    // 1 when any of the marks in use is set (after qm_chk).
    std::int16_t mis_any = 0;

    // Marks 0 ... n-1 to 0.
    void qm_ini(int n);
    // Mark i to 1 when mis_now is set, else to 0.
    void qm_mark(int i);
    // mis_any := whether any of marks 0 ... n-1 is 1.
    void qm_chk(int n);
};

class QuesBase : public QMis {
public:
    QuesBase();

    std::int16_t q_mode;                  // 0 year entry, 1 ordering, 2 one question one answer
    std::int16_t q_cursor;                // choice cursor; kept between questions and runs
    std::array<std::int16_t, 10> q_ansrow{};  // ordering: event-table row chosen right, per question
    std::int16_t q_no;                    // set question being asked
    std::int16_t q_esc;                   // 1 once ESC ended the run
    std::int16_t q_done;                  // 1 when the question being asked is finished
};
