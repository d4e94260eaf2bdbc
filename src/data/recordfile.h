// Score record sets: the choice or creation of a set at start-up, and the score tables
// of the current question type with their file.
#pragma once

#include <array>
#include <cstdint>

#include "data/files.h"

inline constexpr int kRecSetMax = 5;

class RecordFileGet : public virtual Files {
public:
    RecordFileGet();
    ~RecordFileGet();

    std::int16_t rf_stat = 0;     // 0 ready, 1 a file failed, 2 ended at the set menu
    std::int16_t rf_setnum = 0;   // sets found, 0-5
    std::array<std::array<char, 14>, kRecSetMax> rf_setfile{};
    std::array<char, 30> rf_player{};
    std::array<char, 14> rf_inffile{};
    std::array<std::array<char, 14>, 3> rf_file{};   // score files for types 0, 1, 2
    std::int16_t rf_mode = 0;                         // question type of the tables
    std::array<std::int16_t, kQuesTable> rf_asked{};  // times asked in tests
    std::array<std::int16_t, kQuesTable> rf_streak{}; // first-try rights in a row

    std::int16_t rf_getrfile();
    void recinf();
    std::int16_t sel_rec();
    std::int16_t new_rec();
    void target_dpp();
    void whoplays();
    std::int16_t rf_inf();
    std::int16_t rf_save_inf();
    void rf_ini();
    void rf_rec_def();
    std::int16_t rf_load();
    std::int16_t rf_save();

    // A record-set name that may become part of file names: 1 to 3 characters from
    // A-Z a-z 0-9 _ -.
    static bool rf_name_ok(const char* name);
};
