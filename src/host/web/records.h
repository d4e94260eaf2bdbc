// The page's record archives: every file of the data folder that belongs to the program
// (record sets, settings, question data) out as one zip that unpacks into a folder, and
// files or archives in, each checked as the program reads it before anything is stored.
#pragma once

#include <cstdint>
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
std::vector<File> collect(const std::string& dir);

// A stored zip of the files inside the folder kArchiveFolder.
std::string archive(const std::vector<File>& files, std::int64_t unix_seconds);

struct Outcome {
    bool ok = false;
    std::vector<std::string> stored;    // names written into the folder
    std::vector<std::string> skipped;   // picked files that are none of the program's
    std::string message;                // for the page, in Japanese
};

// What an import would do, decided before anything is written.
struct Plan {
    // A record set the import changes: its player (Shift-JIS) and the times its questions
    // were asked, over all its score files, now and after the import.
    struct Change {
        std::string set, player;
        bool stored = false;   // false: a new record set
        long asked_now = 0, asked_then = 0;
    };
    bool ok = false;                    // every one of the program's files passed
    std::vector<File> files;            // to write, named as in the folder where there
    std::vector<std::string> kept;      // of those, the names the folder already has
    std::vector<std::string> replaced;  // of those, the ones whose contents would change
    std::vector<Change> changes;
    bool older = false;                 // a stored record set would have fewer asked
    std::vector<std::string> skipped;
    std::string message;                // the refusal, or what was left out
};

// Picked files (archives are unpacked) are checked against the files of `dir`. Every
// loose file and archive entry is at most zip::kMaxEntrySize, an archive holds at most
// zip::kMaxEntries entries; each refusal says why. Nothing is written.
Plan plan_import(const std::vector<File>& picked, const std::string& dir);
// The same for the files `names` of the folder `staging`, read a piece at a time, so
// that what is refused never comes whole into memory.
Plan plan_import_staged(const std::string& staging, const std::vector<std::string>& names,
                        const std::string& dir);

// Writes a plan's files into `dir`, each replacing the file of the same name whatever
// its case.
Outcome commit(const Plan& plan, const std::string& dir);

// A plan carried out at once. When one file fails nothing is written and the message
// names it.
Outcome import(const std::vector<File>& picked, const std::string& dir);

// A teacher's question data file, checked as `ktd-data check` does; when it has no
// error it becomes the folder's `data_name`.
Outcome import_questions(const File& f, const std::string& dir, const std::string& data_name);

// The question data file that a question file (a data file, a UTF-8 source or a sheet, by
// its name) stands for, checked as `ktd-data check` does: into `data`, and an empty
// answer; else why not, in words.
std::string question_data_of(const File& f, std::string& data);

} // namespace host::records
