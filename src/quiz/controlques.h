// One question run: the main pass over the set, then redo passes over the questions that
// had a wrong attempt, until none is left or the user pressed ESC.
#pragma once

#include <array>
#include <cstdint>

#include "quiz/quesparts.h"

class ControlQues : public QuesParts {
public:
    ControlQues();

    std::array<std::int16_t, 10> cq_ok{};   // 1 = right at the first try in the main pass
    std::int16_t cq_okcnt;                  // questions right at the first try
    std::int16_t cq_rate;                   // their percentage of the set, truncated

    // Runs the set built by the caller on the question screen drawn for q_mode.
    void cq_main();
    // Books question q_no just finished in the main pass.
    void cq_chk();
    // Redo passes over the marked questions, in set order.
    void cq_redo();

private:
    void cq_show();
    void cq_ask();
    void cq_prepare_redo();
};
