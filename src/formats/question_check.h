// The question data file's limits, and the checks of its lines and of the program's
// reading over what formats/questiondata.h reads.
//
// The file is Shift-JIS with CR LF line ends: two free lines, the era count and one era
// name per line, the region count and one region name per line, then 300 records of
// four lines (numbers; year and event; sentence and answer; four wrong choices).
// Anything after the 300th record is ignored by the program.
#pragma once

#include "formats/diagnostics.h"
#include "formats/questiondata.h"
#include "text/cp932_chars.h"
#include "text/integer.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ktdtool {

namespace limits {
inline constexpr int questions = 300;
inline constexpr int record_lines = 4;
inline constexpr int max_eras = 22;
inline constexpr int max_regions = 22;
inline constexpr int program_regions = 3;    // the screens know Europe, West Asia, East Asia
inline constexpr int importances = 2;        // basic, advanced
inline constexpr std::size_t line = 126;     // header lines, record line 1, rest of lines 2-3
inline constexpr std::size_t group_line = 119;
inline constexpr std::size_t name = 19;
inline constexpr std::size_t name_shown = 4; // the lesson boxes of the menu are 40 px
inline constexpr std::size_t year_digits = 4;
inline constexpr std::size_t word = 34;      // event, answer, each choice
inline constexpr std::size_t event_shown = 32;  // the ordering mode's event table
inline constexpr std::size_t answer_shown = 30; // the candidate box
inline constexpr std::size_t sentence = 99;
}  // namespace limits

// The tool's rule for a count or a record's number, over what the integer grammar read of
// the whole word: plain decimal digits, without leading zeros (which the program would
// read as an octal number), within the program's range.
enum class NumberFault { none, not_number, leading_zero, too_large };
NumberFault number_fault(std::string_view word, const integer::Read& read);

// Where the header ends, from the two count lines; the records start after
// eras + regions + 4 lines. Only the shape is checked here, not the limits.
struct HeaderLayout {
    enum Status { Ok, Short, Bad } status = Ok;
    int eras = 0;
    int regions = 0;
    int lines = 0;        // header lines when Ok
    int bad_line = 0;     // 1-based line of the count that could not be read (Bad)
    std::string problem;  // what is wrong there, in words
};

// The counts by the tool's rule, line by line as the reader gives them: once a count
// breaks it, the layout of the rest of the file is unknown.
class HeaderCheck {
public:
    // Checks the count `line` holds, if it holds one; false once a count was bad.
    bool see(const formats::QuestionLine& line);
    bool bad() const { return bad_line_ != 0; }
    // The header as the lines read so far leave it: Short until all of it was read.
    HeaderLayout header(const formats::QuestionLines& lines) const;

private:
    int bad_line_ = 0;
    std::string problem_;
};

struct QuestionRecord {
    int line = 0;   // file line of the record's first line
    int era = -1;
    int region = -1;
    int importance = -1;
    std::string year, event, sentence, answer;   // Shift-JIS
    std::vector<std::string> choices;
};

struct QuestionData {
    std::array<std::string, 2> titles;
    std::vector<std::string> eras;
    std::vector<std::string> regions;
    std::vector<QuestionRecord> records;   // as many as the file holds, up to 300
    int header_lines = 0;
};

// Reads the bytes of a question data file as the program does and reports every breach
// of the format and of its limits to `diag`. The result holds what could be read.
QuestionData read_question_data(std::string_view bytes, Cp932& cp, Diagnostics& diag);
// The same for bytes shown under other line numbers (the source they were made from):
// `line_of` turns a line of the data file into the line shown.
QuestionData read_question_data(std::string_view bytes, Cp932& cp, Diagnostics& diag,
                                const std::function<int(int)>& line_of);

std::string describe_number_problem(const std::string& shown, NumberFault fault, const std::string& what);
std::string ascii_or_hex(std::string_view token);   // 'text' when printable ASCII, else its bytes
std::string ordinal(int n);                         // "23rd"

}  // namespace ktdtool
