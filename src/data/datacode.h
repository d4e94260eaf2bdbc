// The question data file: the era and region lists and the classification of every
// question, read once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/files.h"

// Room for eras and regions; a file with more is refused.
inline constexpr int kJidaiMax = 22;

class DataCode : public virtual Files {
public:
    DataCode();
    ~DataCode();

    std::string dc_in;                                    // the file while it is read
    std::size_t dc_at = 0;                                // the bytes of it read
    std::int16_t dc_jidainum = 0;                         // era names in the file
    std::int16_t dc_junrenum = 0;                         // region names in the file
    std::array<std::int16_t, kQuesTable> dc_jidai{};      // era number, by question number
    std::array<std::int16_t, kQuesTable> dc_junre{};      // region number
    std::array<std::int16_t, kQuesTable> dc_mitudo{};     // importance
    std::array<std::array<char, 20>, kJidaiMax> dc_jidainame{};

    // 0 when the file was read, 1 when it cannot be opened or its header lists more
    // eras or regions than there is room for (nothing changes then).
    std::int16_t dc_nenpyou_2();
    // Discards the next n lines of the open file.
    void dc_skip(int n);
};
