// The one record of file names and data-wide constants every part of the program shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Size of every per-question table; the question data holds exactly this many records.
inline constexpr std::size_t kQuesTable = 300;

class Files {
public:
    Files();
    ~Files();

    std::array<char, 127> f_line{};     // scratch line, contents never used
    std::array<char, 14> f_sysfile{};   // environment file
    std::array<char, 14> f_datfile{};   // question data file
    std::array<char, 14> f_recfile{};   // score file of the current question type
    std::array<char, 14> f_recname{};   // record-set name, at most 3 characters
    const char* f_recext;               // ".rec", constant
    std::array<char, 32> f_title{};     // title of the question data
    std::int16_t f_quesnum = 0;         // number of question records (300)
    std::int16_t f_format = 0;          // format code kept with each record set
};

// How many entries of a per-question table to walk for a question count: the count
// kept within the tables.
inline std::size_t ques_walk(std::int16_t quesnum)
{
    return quesnum <= 0 ? 0 : static_cast<std::size_t>(quesnum) < kQuesTable ? static_cast<std::size_t>(quesnum) : kQuesTable;
}
