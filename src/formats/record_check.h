// A player's record set as the program keeps it: the information file naming the
// player, the question data and three score files, one per question type.
//
// The readers take what the program would take and refuse anything it would read
// differently or not at all, so a report never rests on a guess.
#pragma once

#include "formats/question_check.h"
#include "formats/diagnostics.h"

#include <array>
#include <string>
#include <string_view>

namespace ktdtool {

inline constexpr int question_types = 3;   // year entry, ordering, one question one answer

// How the menu's chart shows one question of one question type.
enum class Standing { Learned, OneMore, Missed, Unasked };
inline constexpr int standings = 4;
Standing standing_of(int asked, int streak);

struct ScoreTable {
    std::array<int, limits::questions> asked{};
    std::array<int, limits::questions> streak{};
};

// The seven items of an information file, each with the line it stands on.
struct InformationFile {
    std::string player, title, data_file;   // Shift-JIS
    int format = 0;
    std::array<std::string, question_types> score_files;
    int data_file_line = 0;
    std::array<int, question_types> score_file_lines{};
};

// Both readers report every fault to `diag` with its line and return false when there
// was one.
bool read_information_file(std::string_view bytes, InformationFile& info, Diagnostics& diag);
bool read_score_file(std::string_view bytes, ScoreTable& table, Diagnostics& diag);

// Reads a file that must be an ordinary file of a sensible size; a device, a folder or
// a huge file is refused before any byte is read.
bool read_input_file(const std::string& path, std::string& data, std::string& error);

}  // namespace ktdtool
