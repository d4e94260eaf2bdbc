// The question data file: two free lines, the era count and one era name per line, the
// region count and one region name per line, then 300 records of four lines (era,
// region and importance; year and event; sentence and answer; the line of four wrong
// choices). Shift-JIS with CR LF line ends.
//
// The program reads it in two walks, each a run of formatted reads: the start-up reads
// the header and the three numbers of every record, and the text loader skips the
// header and reads the texts of every record. A damaged file is not detected: a walk
// stops at the first value it cannot read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <string_view>
#include <vector>

#include "formats/recordfiles.h"
#include "formats/textscan.h"
#include "text/integer.h"

namespace formats {

inline constexpr int kQuestions = 300;
inline constexpr int kRecordLines = 4;
inline constexpr int kNamesMax = 22;   // room for eras, and the most regions a header may list

struct Classification {
    std::array<std::int16_t, 3> values{};   // era, region, importance; the first `read`
    std::array<Place, 3> at;
    int read = 0;
};

// What the start-up walk reads. Each field is filled only when the fields before it were
// read whole; a count beyond kNamesMax stops the walk at that count.
struct QuestionIndex {
    bool has_eras = false;
    std::int16_t eras = 0;
    Place eras_at;
    bool too_many_eras = false;
    std::vector<Word> era_names;
    bool has_regions = false;           // the era names were all read, then the count
    std::int16_t regions = 0;
    Place regions_at;
    bool too_many_regions = false;
    std::vector<Word> region_names;     // read past by the program
    std::vector<Classification> records;   // the last may be read in part
    Place stop;                         // where the walk stopped, when it stopped early
};

QuestionIndex read_question_index(std::string_view in, int records, std::size_t keep = kKeep);

// The header lines before the first record: eras + regions + 4.
inline int header_lines(int eras, int regions) { return eras + regions + 4; }

struct RecordTexts {
    Word year, event, sentence, answer;
    Word choices;   // the whole fourth line
};

// The text walk: skips `header` lines, then reads up to `records` records, handing each
// that was read whole to `each` with its 0-based number. Returns the place where it
// stopped.
Place read_question_texts(std::string_view in, int header, int records,
                          const std::function<void(int, const RecordTexts&)>& each, std::size_t keep = kKeep);

// The file laid out line by line, for the checks that name what stands where: each line
// with its words (TextLines) and where the layout puts it. The two counts are the first
// words of their lines (the era count's line 3, the region count's the line after the era
// names), each read whole by the integer grammar; the 300 records follow the header,
// each after `separator` empty lines (one in the UTF-8 source). Until both counts are
// read every line is a header line.
struct QuestionLine {
    enum class Role { header, separator, record, after } role = Role::header;
    enum class Count { none, eras, regions } count = Count::none;   // the line the count is read from
    int record = 0;   // 1-based, for separator and record lines
    int at = 0;       // 1-based line within the record
    TextLine line;
    // The first words as the integer grammar reads each: a count line's first, the era,
    // region and importance of a record's first line.
    std::array<integer::Read, 3> numbers{};
};

class QuestionLines {
public:
    // The lines are views into `bytes`, which must outlive the reader.
    QuestionLines(std::string_view bytes, TextLines::Breaks breaks, int separator)
        : lines_(bytes, breaks), separator_(separator)
    {
    }
    bool next(QuestionLine& line);

    int lines() const { return lines_.lines(); }   // lines given so far
    int eras() const { return eras_; }             // -1 until read
    int regions() const { return regions_; }
    bool counted() const { return regions_ >= 0; }
    int header() const { return counted() ? header_lines(eras_, regions_) : 0; }

private:
    TextLines lines_;
    int separator_;
    int eras_ = -1, regions_ = -1;
};

} // namespace formats
