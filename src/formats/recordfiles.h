// The files of a record set: the information file (player, format code, title, question
// data file and three score files, seven whitespace-separated items) and the score files
// (300 pairs of integers: times asked and streak), written with CR LF line ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <string>
#include <string_view>
#include <vector>

#include "formats/textscan.h"

namespace formats {

inline constexpr int kQuestionTypes = 3;      // year entry, ordering, one question one answer
inline constexpr std::size_t kPlayerBytes = 29;
inline constexpr std::size_t kTitleBytes = 31;
inline constexpr std::size_t kFileNameBytes = 13;

struct Word {
    std::string text;   // at most the scan's keep bytes; the place gives the whole length
    Place at;
};

struct InformationRead {
    int items = 0;   // of the seven, read in order before reading stopped
    Word player;
    std::int16_t format = 0;
    Place format_at;
    Word title, data_file;
    std::array<Word, kQuestionTypes> score_files;
    Place stop;      // where the item that could not be read begins, when items < 7
};

InformationRead read_information(std::string_view in, std::size_t keep = kKeep);
std::string write_information(std::string_view player, std::int16_t format, std::string_view title,
                              std::string_view data_file, const std::array<std::string_view, kQuestionTypes>& scores);

// A score file named by an information file is written to, so it must be a file of the
// working folder with the record extension (in either case, as DOS wrote it), with no
// leading dot, and fit the program's name buffers.
bool score_file_name_ok(std::string_view name);

struct Number {
    std::int16_t value = 0;
    Place at;
};

// Times asked and streak of question q are values 2q and 2q + 1.
struct ScoresRead {
    std::vector<Number> values;   // in file order, up to 2 * pairs
    Place stop;                   // where the value that could not be read stands, when short
};

ScoresRead read_scores(std::string_view in, std::size_t pairs);
std::string write_scores(std::span<const std::int16_t> asked, std::span<const std::int16_t> streak);

} // namespace formats
