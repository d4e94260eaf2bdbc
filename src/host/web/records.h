// The page's record archives: every file of the data folder that belongs to the program
// (record sets, settings, question data) out as one zip that unpacks into a folder, and
// files or archives in, each checked as the program reads it before anything is stored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host::records {

inline constexpr const char* kArchiveFolder = "tokinowatari";

struct File {
    std::string name;   // a bare file name
    std::string data;
};

enum class Kind { information, score, settings, question_data, other };

// By name, as the program finds its files (without regard to case): rec*.rec is a
// record set's information file, any other *.rec a score file, ktd.sys the settings,
// *.dat question data.
Kind kind_of(std::string_view name);

// Why the program could not read the file as its kind, in words; empty when it can.
std::string problem_of(const File& f, Kind kind);

// The program's files in `dir`, by name.
std::vector<File> collect(const std::filesystem::path& dir);

// A stored zip of the files inside the folder kArchiveFolder.
std::string archive(const std::vector<File>& files, std::int64_t unix_seconds);

struct Outcome {
    bool ok = false;
    std::vector<std::string> stored;    // names written into the folder
    std::vector<std::string> skipped;   // picked files that are none of the program's
    std::string message;                // for the page, in Japanese
};

// Picked files (archives are unpacked) are checked; when every one of the program's
// files passes they are written into `dir`, each replacing the file of the same name
// whatever its case. When one fails nothing is written and the message names it.
Outcome import(const std::vector<File>& picked, const std::filesystem::path& dir);

// A teacher's question data file, checked as `ktd-data check` does; when it has no
// error it becomes the folder's `data_name`.
Outcome import_questions(const File& f, const std::filesystem::path& dir, const std::string& data_name);

} // namespace host::records
