// The study range (eras, regions, importance levels) and the lesson table, joined with
// the question classification and the settings.
#pragma once

#include <array>
#include <cstdint>

#include "data/datacode.h"
#include "data/options.h"

class DataArrange : public DataCode, public Options {
public:
    DataArrange();
    ~DataArrange();

    std::array<std::int16_t, kJidaiMax> da_seljidai{};   // era selected, by era number
    std::array<std::int16_t, kJidaiMax> da_seljunre{};   // region selected
    std::array<std::int16_t, kJidaiMax> da_selmitudo{};  // importance selected
    std::array<std::int16_t, kJidaiMax> da_lessel{};     // lesson flags of the era menu
    std::int16_t da_lescount = 0;
    std::array<std::array<char, 20>, kJidaiMax> da_lesname{};

    void da_set_code();
    void da_ini_lesson(int v);

    // Question q is in the study range: its era, region and importance flags are all
    // set. A number outside its table (or a q outside the questions) is not in range.
    bool da_inrange(int q) const;
};
