#include "recordset.h"

#include "data/recordfile.h"
#include "dos/dos.h"
#include "text/integer.h"
#include "text/sjis.h"
#include "textfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace ktdtool {

namespace {

// The buffers of the program: longer file names are cut, so they would name other files.
constexpr std::size_t max_file_name = 13;
constexpr std::size_t max_player = std::tuple_size_v<decltype(RecordFileGet::rf_player)> - 1;
constexpr std::size_t max_title = std::tuple_size_v<decltype(Files::f_title)> - 1;

struct Token {
    std::string_view text;
    int line;         // 1-based
    bool after_nul;   // a NUL byte stands between it and the item before
};

bool is_stream_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The items the program's reads see, each with its line; CR LF, LF and a bare CR each
// end a line. As for the program, a NUL byte ends a word like a blank, but a number
// read stops at it.
std::vector<Token> tokens_of(std::string_view s, int& lines)
{
    std::vector<Token> out;
    int line = 1;
    bool nul = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n' || (c == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) {
            ++line;
            ++i;
            continue;
        }
        if (is_stream_blank(c) || c == '\0') {
            nul = nul || c == '\0';
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < s.size() && !is_stream_blank(s[i]) && s[i] != '\0')
            ++i;
        out.push_back({s.substr(start, i - start), line, nul});
        nul = false;
    }
    // The number of the last line that holds anything: a final line end starts no line.
    lines = s.empty() ? 0 : (s.back() == '\n' || s.back() == '\r') ? line - 1 : line;
    return out;
}

// An integer as the program reads it. The whole word must be the number, since the
// program would read a number's tail as the next item.
std::optional<int> program_integer(const Token& t)
{
    if (t.after_nul)
        return std::nullopt;
    const integer::Read r = integer::read(t.text);
    if (r.status != integer::Read::ok || r.used != t.text.size())
        return std::nullopt;
    return r.value;
}

std::string shown(std::string_view w)
{
    constexpr std::size_t keep = 24;
    return ascii_or_hex(w.substr(0, keep)) + (w.size() > keep ? "..." : "");
}

// A number item in messages; a NUL byte before it is what the program stops at.
std::string shown(const Token& t)
{
    return t.after_nul ? shown(t.text) + " after a NUL byte" : shown(t.text);
}

// A score file named by an information file must be a file of the set's folder with the
// record extension, as the program demands before it writes scores there.
bool score_file_name_ok(std::string_view name)
{
    constexpr std::string_view ext = ".rec";
    if (name.size() <= ext.size() || name.size() > max_file_name || name.front() == '.')
        return false;
    return dos_fold(name.substr(name.size() - ext.size())) == ext   // as DOS matches it, in any case
           && dos_bare_name(name);
}

}  // namespace

Standing standing_of(int asked, int streak)
{
    if (asked == 0)
        return Standing::Unasked;
    if (streak == 2)
        return Standing::Learned;
    if (streak == 1)
        return Standing::OneMore;
    return Standing::Missed;
}

bool read_information_file(std::string_view bytes, InformationFile& info, Diagnostics& diag)
{
    int lines = 0;
    const std::vector<Token> items = tokens_of(bytes, lines);
    const int errors = diag.errors();
    if (items.size() < 7) {
        if (items.empty())
            diag.error(0, "the information file is empty; it needs 7 items: the player, the format code, the "
                          "title, the question data file and the three score files");
        else
            diag.error(lines, "the information file ends here after " +
                                  count_of(static_cast<int>(items.size()), "item", "items") +
                                  "; it needs 7: the player, the format code, the title, the question data file and "
                                  "the three score files (the program refuses such a record set)");
        return false;
    }
    // The program keeps what fits its buffers, cut at a character boundary.
    const auto kept = [&](const Token& t, std::size_t room, const char* what) {
        const std::size_t n = sjis::fit(t.text, room);
        if (n < t.text.size())
            diag.warning(t.line, std::string("the ") + what + " is " + std::to_string(t.text.size()) +
                                     " bytes long; the program keeps only its first " + std::to_string(n));
        return std::string(t.text.substr(0, n));
    };
    info.player = kept(items[0], max_player, "player name");
    if (const auto format = program_integer(items[1]))
        info.format = *format;
    else
        diag.error(items[1].line, "the format code " + shown(items[1]) +
                                      " is not a number the program can read, so it reads nothing after it");
    info.title = kept(items[2], max_title, "title");
    info.data_file = items[3].text;
    info.data_file_line = items[3].line;
    if (info.data_file.size() > max_file_name)
        diag.error(items[3].line, "the question data file name " + shown(info.data_file) + " is " +
                                      std::to_string(info.data_file.size()) +
                                      " bytes long; the program keeps only 13, so it would open another file");
    if (!dos_bare_name(info.data_file))
        diag.error(items[3].line, "the question data file name " + shown(info.data_file) +
                                      " must name a file of this folder; the program refuses this record set");
    static const char* const types[question_types] = {"year entry", "ordering", "one question, one answer"};
    for (int m = 0; m < question_types; ++m) {
        const Token& t = items[static_cast<std::size_t>(4 + m)];
        info.score_files[static_cast<std::size_t>(m)] = t.text;
        info.score_file_lines[static_cast<std::size_t>(m)] = t.line;
        if (!score_file_name_ok(t.text))
            diag.error(t.line, std::string("the score file name ") + shown(t.text) + " for " + types[m] +
                                   " must name a file of this folder ending in .rec, at most 13 characters long; "
                                   "the program refuses this record set");
    }
    return diag.errors() == errors;
}

bool read_score_file(std::string_view bytes, ScoreTable& table, Diagnostics& diag)
{
    int lines = 0;
    const std::vector<Token> items = tokens_of(bytes, lines);
    const std::size_t needed = 2 * static_cast<std::size_t>(limits::questions);
    const int errors = diag.errors();
    for (std::size_t k = 0; k < items.size() && k < needed; ++k) {
        const Token& t = items[k];
        const int question = static_cast<int>(k / 2) + 1;
        const char* what = k % 2 == 0 ? "times asked" : "streak";
        const auto value = program_integer(t);
        if (!value) {
            diag.error(t.line, std::string("the ") + what + " of question " + std::to_string(question) + ", " +
                                   shown(t) + ", is not a number the program can read (each line holds the "
                                   "times asked and the streak of one question)");
            return false;
        }
        if (*value < 0) {
            diag.error(t.line, std::string("the ") + what + " of question " + std::to_string(question) + " is " +
                                   std::to_string(*value) + "; the program never writes a negative count");
            return false;
        }
        const auto q = k / 2;
        (k % 2 == 0 ? table.asked : table.streak)[q] = *value;
    }
    if (items.size() < needed) {
        const std::size_t pairs = items.size() / 2;
        std::string m = items.empty() ? std::string("the score file is empty")
                                      : "the score file ends here after " +
                                            count_of(static_cast<int>(pairs), "complete pair", "complete pairs") +
                                            (items.size() % 2 ? " and a times asked without its streak" : "");
        diag.error(items.empty() ? 0 : lines,
                   m + "; it needs 300 lines of times asked and streak, one for each question (the program would "
                       "keep whatever scores it held for the rest)");
    }
    return diag.errors() == errors;
}

bool read_input_file(const std::string& path, std::string& data, std::string& error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": cannot open the file: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not an ordinary file";
        return false;
    }
    return read_file(path, data, error);
}

}  // namespace ktdtool
