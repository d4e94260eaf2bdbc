/*
 * Turns the raw bytes of an information file or a score file into checked tables and puts each
 * fault into words for the user. Both readers run the plain readers of the formats namespace, then
 * hold the places these report against the bytes, to tell a number from the front of a longer word
 * and an early end from an unreadable item. Fields are filled along the way, so a result can be
 * relied on only when its reader returned true.
 */
#include "formats/record_check.h"

#include "dos/dos.h"
#include "formats/recordfiles.h"
#include "text/sjis.h"
#include "formats/textfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace ktdtool {

namespace {

constexpr int information_items = 7;

// The six blanks of the C locale, plus NUL, so an item shown in a message ends where a number read
// would.
bool ends_item(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0'; }

// What stands at a place the program read or stopped at, as the messages show it: the
// word from there, past any blanks and NUL bytes (a NUL stops a number read), with its line.
struct Item {
    std::string_view text;   // empty when nothing follows
    int line = 0;
    bool after_nul = false;
};

// Starts at the beginning of the place and steps over blanks itself, moving the line number along,
// so the message names the line the word stands on and not the one where the read began.
Item item_at(std::string_view bytes, const formats::Place& at)
{
    Item item{{}, at.line, false};
    std::size_t i = at.begin;
    for (; i < bytes.size() && ends_item(bytes[i]); ++i) {
        item.after_nul = item.after_nul || bytes[i] == '\0';
        // CR LF counts once, at its LF; a CR with no LF after it counts as a line end of its own.
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++item.line;
    }
    std::size_t end = i;
    while (end < bytes.size() && !ends_item(bytes[end]))
        ++end;
    item.text = bytes.substr(i, end - i);
    return item;
}

// A number the program read is only what the file says when it is the whole word: else
// the program reads the word's tail as the next item.
bool whole_word(std::string_view bytes, const formats::Place& at)
{
    return at.end >= bytes.size() || ends_item(bytes[at.end]);
}

// The number of the last line that holds anything: a final line end starts no line.
int last_line(std::string_view bytes)
{
    const std::string_view buf(bytes);
    formats::TextScan scan(buf);
    // A count no file reaches runs the scan to the end, which leaves its line counter at the last
    // line.
    scan.skip_lines(INT_MAX);
    return scan.lines();
}

std::string shown(std::string_view w)
{
    // A word of 30 bytes shows its first 24 and three dots; one of exactly 24 is shown whole.
    constexpr std::size_t keep = 24;
    return ascii_or_hex(w.substr(0, keep)) + (w.size() > keep ? "..." : "");
}

// A number item in messages; a NUL byte before it is what the program stops at.
std::string shown(const Item& t)
{
    return t.after_nul ? shown(t.text) + " after a NUL byte" : shown(t.text);
}

}  // namespace

// The times asked are tested first, so a streak beside zero is ignored: (0, 2) is Unasked, while
// (5, 2) is Learned, (5, 1) is OneMore and (5, 0) is Missed.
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
    // The items as the program's word reads see them; fewer than seven cannot make a set.
    std::vector<formats::Word> items;
    {
        const std::string_view buf(bytes);
        // Keeping up to the whole input means no item is shortened here, so the length checks
        // below measure the names as the file has them.
        formats::TextScan scan(buf, bytes.size());
        for (formats::Word w; scan.read_word(w.text);) {
            w.at = scan.last();
            items.push_back(w);
        }
    }
    // The count on entry is the baseline for the result: errors the caller already had in `diag`
    // do not fail this file, and warnings do not count.
    const int errors = diag.errors();
    if (items.size() < information_items) {
        if (items.empty())
            diag.error(0, "the information file is empty; it needs 7 items: the player, the format code, the "
                          "title, the question data file and the three score files");
        else
            diag.error(last_line(bytes), "the information file ends here after " +
                                             count_of(static_cast<int>(items.size()), "item", "items") +
                                             "; it needs 7: the player, the format code, the title, the question data "
                                             "file and the three score files (the program refuses such a record set)");
        return false;
    }
    // The program's own read: it stops at a format code that is no number, and reads a
    // number's tail as the next item.
    const std::string_view buf(bytes);
    const formats::InformationRead r = formats::read_information(buf, bytes.size());
    // Either the read failed at the format code, or it took only the front of a word. For "2x" the
    // number is 2 but its place ends at the x, which ends no item, so the code is refused.
    if (r.items < 2 || !whole_word(bytes, r.format_at)) {
        const Item t = item_at(bytes, r.items < 2 ? r.stop : r.format_at);
        diag.error(t.line, "the format code " + shown(t) +
                               " is not a number the program can read, so it reads nothing after it");
    } else {
        info.format = r.format;
    }
    // The program keeps what fits its buffers, cut at a character boundary.
    const auto kept = [&](const formats::Word& w, std::size_t room, const char* what) {
        const std::size_t n = sjis::fit(w.text, room);
        if (n < w.text.size())
            diag.warning(w.at.line, std::string("the ") + what + " is " + std::to_string(w.text.size()) +
                                        " bytes long; the program keeps only its first " + std::to_string(n));
        return w.text.substr(0, n);
    };
    info.player = kept(items[0], formats::kPlayerBytes, "player name");
    info.title = kept(items[2], formats::kTitleBytes, "title");
    info.data_file = items[3].text;
    info.data_file_line = items[3].at.line;
    if (info.data_file.size() > formats::kFileNameBytes)
        diag.error(info.data_file_line, "the question data file name " + shown(info.data_file) + " is " +
                                            std::to_string(info.data_file.size()) +
                                            " bytes long; the program keeps only 13, so it would open another file");
    // Name faults do not end the function: the checks carry on through the score files, so one run
    // reports them all.
    if (!dos_bare_name(info.data_file))
        diag.error(info.data_file_line, "the question data file name " + shown(info.data_file) +
                                            " must name a file of this folder; the program refuses this record set");
    static const char* const types[question_types] = {"year entry", "ordering", "one question, one answer"};
    for (std::size_t m = 0; m < question_types; ++m) {
        const formats::Word& w = items[4 + m];
        info.score_files[m] = w.text;
        info.score_file_lines[m] = w.at.line;
        if (!formats::score_file_name_ok(w.text))
            diag.error(w.at.line, std::string("the score file name ") + shown(w.text) + " for " + types[m] +
                                      " must name a file of this folder ending in .rec, at most 13 characters long; "
                                      "the program refuses this record set");
    }
    return diag.errors() == errors;
}

bool read_score_file(std::string_view bytes, ScoreTable& table, Diagnostics& diag)
{
    const std::string_view buf(bytes);
    const std::size_t needed = 2 * static_cast<std::size_t>(limits::questions);
    const formats::ScoresRead r = formats::read_scores(buf, limits::questions);
    const int errors = diag.errors();
    // Values alternate, so k gives both the kind and the question: k = 5 is odd, a streak, and 5 /
    // 2 + 1 makes it question 3.
    const auto unreadable = [&](std::size_t k, const Item& t) {
        diag.error(t.line, std::string("the ") + (k % 2 == 0 ? "times asked" : "streak") + " of question " +
                               std::to_string(k / 2 + 1) + ", " + shown(t) +
                               ", is not a number the program can read (each line holds the times asked and the "
                               "streak of one question)");
        return false;
    };
    // Each value is checked before it is stored and the first bad one ends the read, because a
    // half-read number would shift the pairing of all that follow. The value with k = 5 goes to
    // streak[2].
    for (std::size_t k = 0; k < r.values.size(); ++k) {
        const formats::Number& n = r.values[k];
        if (!whole_word(bytes, n.at))
            return unreadable(k, item_at(bytes, n.at));
        if (n.value < 0) {
            diag.error(n.at.line, std::string("the ") + (k % 2 == 0 ? "times asked" : "streak") + " of question " +
                                      std::to_string(k / 2 + 1) + " is " + std::to_string(n.value) +
                                      "; the program never writes a negative count");
            return false;
        }
        (k % 2 == 0 ? table.asked : table.streak)[k / 2] = n.value;
    }
    if (r.values.size() < needed) {
        // A short read has two causes. If a word stands where the scan stopped, that word is the
        // fault; if only blanks or NUL bytes follow, the file ended early. Seven values read then
        // give three complete pairs and a times asked without its streak.
        if (const Item stop = item_at(bytes, r.stop); !stop.text.empty())
            return unreadable(r.values.size(), stop);
        const std::size_t pairs = r.values.size() / 2;
        const std::string m = r.values.empty()
                                  ? std::string("the score file is empty")
                                  : "the score file ends here after " +
                                        count_of(static_cast<int>(pairs), "complete pair", "complete pairs") +
                                        (r.values.size() % 2 ? " and a times asked without its streak" : "");
        diag.error(r.values.empty() ? 0 : last_line(bytes),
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
    // The type is tested before the file is opened, since opening a pipe for reading can wait for
    // a writer that may not come.
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not an ordinary file";
        return false;
    }
    return read_file(path, data, error);
}

}  // namespace ktdtool
