// The formatted reads of the program's text files, as a formatted stream read does them,
// over the bytes of a file read whole, with the place of every item for messages.
//
// Leading blanks, tabs and line ends are skipped before an item. A read that fails fails
// the scan, so every later read fails too; a read that reaches the end marks the end,
// after which items fail as well but the rest of a line can still be taken. Integers
// are read by the one grammar of text/integer.h.
//
// Lines are counted as a text editor shows them (CR LF, a bare LF or a bare CR ends
// one); the program's own line skips end only at LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// Where an item stands: its first line (1-based) and its bytes [begin, end) from the
// start of the input. For a read that failed, begin is where the item should have been.
struct Place {
    int line = 0;
    std::size_t begin = 0, end = 0;
};

// Bytes of a word or line the program keeps before cutting it: more than any buffer
// it has.
inline constexpr std::size_t kKeep = 512;

// The blanks a formatted read skips inside a line.
constexpr bool is_line_blank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

class TextScan {
public:
    explicit TextScan(std::string_view in, std::size_t keep = kKeep) : in_(in), keep_(keep) {}

    bool ok() const { return !fail_; }           // no read has failed
    bool at_end() const { return eof_; }         // a read reached the end of the input
    const Place& last() const { return last_; }  // the item of the latest read

    // A signed 16-bit integer; a value outside the range is unreadable.
    bool read_int(std::int16_t& value);
    // The bytes up to the next blank, tab, line end or NUL (a NUL separates words, as a
    // text buffer ends at one); at most `keep` of them are stored in `word`.
    bool read_word(std::string& word);
    bool skip_word();
    // The rest of the current line without its line end (LF, or CR LF).
    bool read_line(std::string& line);
    // Discards `n` lines: each time everything up to and including the next LF.
    void skip_lines(int n);

    // Bytes taken so far.
    std::size_t taken() const { return pos_; }

    // After a read reached the end: the number of the last line that holds anything (a
    // final line end starts no line); 0 for an empty input.
    int lines() const;

private:
    int peek();          // the next byte, or -1 (marking the end)
    void take();         // moves past the next byte, counting lines
    bool word(std::string* out);

    std::string_view in_;
    std::size_t keep_;
    bool fail_ = false, eof_ = false;
    int line_ = 1;
    std::size_t pos_ = 0;
    bool ended_line_ = false;   // the last byte taken ended a line
    Place last_;
};

// The same text as lines, for the checks that name what stands on which line.
enum class LineEnd { CrLf, Lf, Cr, None };

struct TextLine {
    std::string_view text;   // without its line end; a view into the text read
    LineEnd end = LineEnd::None;
    Place at;                // its number and its bytes, the line end left out
    // Its words: the runs between the blanks a formatted read skips inside a line
    // (blank, tab, vertical tab, form feed). A NUL stays in its word.
    std::vector<std::string_view> words;
};

// Gives the lines of a text in order: split at CR LF, a bare LF or a bare CR, as a text
// editor shows them (`Breaks::editor`), or only at LF with a CR just before it dropped
// (`Breaks::lf`, LineEnd::CrLf), as a UTF-8 source is read. A last line without a line
// end is given (LineEnd::None); an empty text has no lines.
class TextLines {
public:
    enum class Breaks { editor, lf };
    explicit TextLines(std::string_view text, Breaks breaks = Breaks::editor) : text_(text), breaks_(breaks) {}
    bool next(TextLine& line);
    int lines() const { return count_; }   // lines given so far

private:
    std::string_view text_;
    Breaks breaks_;
    std::size_t pos_ = 0;
    int count_ = 0;
};

} // namespace formats
