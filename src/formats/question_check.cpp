/*
 * Checks a question data file against its fixed layout and returns its titles, eras, regions and
 * records. Checker::run walks the lines once: each gets a byte check, then a header check or, once
 * a record's four lines are together, a record check. Findings wait in separate Diagnostics, and
 * finish decides which to report, since a UTF-8 file or an unreadable count makes the others
 * meaningless. diag_ and the window must be set before a check runs. A file without errors is then
 * read again by the program's own readers and compared with what was gathered.
 */
#include "formats/question_check.h"

#include "formats/questiondata.h"
#include "text/integer.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

#include <algorithm>
#include <functional>

namespace ktdtool {

namespace {

// The choices of line 4 are split at single-byte blanks only; a tab stays in its word.
std::vector<std::string_view> choice_words(std::string_view line)
{
    // Runs of blanks give no empty words, and blanks at either end are skipped. The words are
    // views into `line`, so its bytes must outlive them.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string bytes_long(std::size_t n) { return count_of(static_cast<int>(n), "byte", "bytes") + " long"; }

bool all_ascii_digits(std::string_view s)
{
    // std::all_of is true for an empty range, so the empty word has to be refused on its own.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The characters of a Shift-JIS text; a stray byte counts as one.
std::vector<std::string_view> sjis_chars(std::string_view s)
{
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < s.size();) {
        // sjis_char_length gives 0 where no character starts; stepping at least one byte keeps the
        // loop from standing still there.
        const std::size_t len = std::max<std::size_t>(sjis_char_length(s, i), 1);
        chars.push_back(s.substr(i, len));
        i += len;
    }
    return chars;
}

// Full-width digits are 82 4F to 82 58.
bool is_fullwidth_digit(std::string_view ch)
{
    // The casts matter where char is signed: a byte 0x82 would be negative there and never equal
    // 0x82.
    return ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0x82 && static_cast<unsigned char>(ch[1]) >= 0x4F &&
           static_cast<unsigned char>(ch[1]) <= 0x58;
}

bool has_fullwidth_digit(std::string_view s)
{
    const auto chars = sjis_chars(s);
    return std::any_of(chars.begin(), chars.end(), is_fullwidth_digit);
}

// Whether `part` occurs in `text` starting on a character, so that a trail byte and the
// next lead byte never make a false match.
bool contains_text(std::string_view text, std::string_view part)
{
    // An empty part would compare equal at the first character. answer_in_event relies on this
    // refusal, because answer_stem returns an empty view when there is no shorter form to look
    // for.
    if (part.empty())
        return false;
    std::size_t i = 0;
    for (const std::string_view ch : sjis_chars(text)) {
        // compare cuts the text at its end, so a part longer than what is left is unequal and
        // needs no bounds check here.
        if (text.compare(i, part.size(), part) == 0)
            return true;
        i += ch.size();
    }
    return false;
}

// A name as it may stand in a longer text: without a regnal number (３世) or a trailing
// title (帝, 王, 大王, 朝, 国). Empty when the answer has neither.
std::string_view answer_stem(std::string_view answer)
{
    using namespace sjis_literals;
    // `keep` is the number of leading characters that stay. At most one of the three endings is
    // taken off.
    const auto chars = sjis_chars(answer);
    std::size_t keep = chars.size();
    // For ルイ１４世, keep goes from 5 to 4 for 世, then to 2 past the two digits, which leaves ルイ. Only
    // full-width digits count as part of the number.
    if (keep >= 2 && chars[keep - 1] == std::string_view("世"_sj) && is_fullwidth_digit(chars[keep - 2])) {
        --keep;
        while (keep > 0 && is_fullwidth_digit(chars[keep - 1]))
            --keep;
    } else if (keep >= 2 && chars[keep - 2] == std::string_view("大"_sj) && chars[keep - 1] == std::string_view("王"_sj)) {
        // This pair is tested before the single titles; otherwise only 王 would go and 大 would stay
        // in the stem.
        keep -= 2;
    } else if (keep >= 1) {
        static const std::string_view titles[] = {"帝"_sj, "王"_sj, "朝"_sj, "国"_sj};
        if (std::find(std::begin(titles), std::end(titles), chars[keep - 1]) != std::end(titles))
            --keep;
    }
    // A single character left would be found in too many unrelated events.
    if (keep == chars.size() || keep < 2)
        return {};
    // The check above leaves keep below chars.size(), so chars[keep] exists. The characters are
    // views into `answer`, so the pointer difference is the stem's length in bytes: 4 for the two
    // characters of ルイ.
    return answer.substr(0, static_cast<std::size_t>(chars[keep].data() - answer.data()));
}

bool looks_like_utf8(std::string_view bytes)
{
    // Pure ASCII is valid UTF-8 as well as Shift-JIS, so it proves nothing; at least one longer
    // character is required, and a single broken sequence rules UTF-8 out.
    bool multibyte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = utf8_char_length(bytes, i);
        if (len == 0)
            return false;
        multibyte = multibyte || len > 1;
        i += len;
    }
    return multibyte;
}

// Offset just past a word that is a view into line.
std::size_t end_of_word(std::string_view line, std::string_view word)
{
    return static_cast<std::size_t>(word.data() - line.data()) + word.size();
}

// Reads the file in one pass: each line is looked at once, in order, and only the
// lines of the record being read are kept (as views into the bytes).
class Checker {
public:
    // Nothing is copied: the bytes, cp, diag and line_of must all outlive the Checker.
    // read_question_data sees to that by building and running it in one expression.
    Checker(std::string_view bytes, Cp932& cp, Diagnostics& diag, const std::function<int(int)>& line_of)
        : bytes_(bytes), cp_(cp), result_(diag), line_of_(line_of)
    {
    }
    QuestionData run();

private:
    std::string q(std::string_view text) { return '\'' + cp_.display(text) + '\''; }
    // `index` counts the file's lines from 0, while messages count from 1. It must lie in the
    // window: with window_first_ at 10, index 12 is window_[2]. The checks read their lines
    // through here, so the window has to be moved before they are called.
    const formats::TextLine& line_at(int index) const { return window_[static_cast<std::size_t>(index - window_first_)]; }
    std::string_view text(int index) const { return line_at(index).text; }
    const std::vector<std::string_view>& words(int index) const { return line_at(index).words; }
    // The line number a reader of the message should see; without a mapping it is the file's own.
    // Checks use it for numbers written inside a message's text.
    int shown(int line) const { return line_of_ ? line_of_(line) : line; }

    void check_bytes(int index);
    void check_length(int index, std::size_t limit, const std::string& what);
    void header_line(int index, const formats::QuestionLines& counts);
    void count_line(int index, int value, int low, int high, const char* what, const char* one);
    std::string check_name(int index, const char* kind, int number, bool era);
    void check_record(int number, int first);
    void numbers_line(QuestionRecord& r, int index, const std::string& rec);
    void year_event_line(QuestionRecord& r, int index, const std::string& rec);
    void sentence_answer_line(QuestionRecord& r, int index, const std::string& rec);
    void choices_line(QuestionRecord& r, int index, const std::string& rec);
    void answer_in_event(const QuestionRecord& r, int index, const std::string& rec);
    std::string shift_hint();
    QuestionData finish(const formats::QuestionLines& lines, const HeaderCheck& counts);
    void take_program_view();

    std::string_view bytes_;
    Cp932& cp_;
    Diagnostics& result_;
    const std::function<int(int)>& line_of_;
    Diagnostics* diag_ = nullptr;   // where the line being looked at reports
    // Kept apart because they are reported under different conditions: byte faults unless the file
    // is UTF-8, header faults once the header is complete, and structure faults once the layout is
    // known.
    Diagnostics byte_faults_, header_, structure_;
    std::array<formats::TextLine, limits::record_lines> window_{};   // the lines being looked at
    std::array<integer::Read, 3> numbers_{};   // the reader's numbers of the record's first line
    int window_first_ = 0;
    // How many lines end in a bare LF or CR, and the first such line counted from 1, so that
    // finish can give one message for each kind.
    int lf_ = 0, cr_ = 0, first_lf_ = 0, first_cr_ = 0;
    int open_end_ = 0;   // the line without a line end, when the program reads it
    QuestionData data_;
    // eras_ and regions_ stay 0 until the header has been read to its end; numbers_line skips its
    // checks against the lists while they are 0.
    int eras_ = 0;
    int regions_ = 0;
    bool hinted_shift_ = false;
};

// Goes through the line character by character. A fault does not stop the walk, so one line can
// yield a message of each kind.
void Checker::check_bytes(int index)
{
    const std::string_view s = text(index);
    const int line = index + 1;
    auto where = [&](std::size_t pos) {
        if (pos == 0)
            return std::string("at the start of the line");
        // The last few characters before the fault, so the spot can be found.
        std::size_t start = 0;
        // The characters are found from the start of the line, because in Shift-JIS a byte met
        // going backwards may be a trail byte or a lead byte.
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < pos;) {
            starts.push_back(i);
            const std::size_t len = sjis_char_length(s, i);
            i += len == 0 ? 1 : len;
        }
        // With 12 characters before the fault, starts[4] is chosen, so the last 8 are shown.
        if (starts.size() > 8)
            start = starts[starts.size() - 8];
        return "after " + q(s.substr(start, pos - start));
    };

    // One message of each kind per line is enough; a damaged line could otherwise give one for
    // nearly every byte.
    bool reported_invalid = false, reported_undefined = false, reported_control = false,
         reported_user = false;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = sjis_char_length(s, i);
        const auto c = static_cast<unsigned char>(s[i]);
        if (len == 0) {
            if (!reported_invalid) {
                // A lead byte with a byte after it is shown together with that byte, since the two
                // were meant as one character; a lone byte or one at the line's end is shown
                // alone.
                const bool pair = sjis::is_lead(c) && i + 1 < s.size();
                diag_->error(line, "the " + std::string(pair ? "bytes " : "byte ") +
                                      hex_bytes(s.substr(i, pair ? 2 : 1)) + ' ' + where(i) + ' ' +
                                      (pair ? "are" : "is") +
                                      " not a Shift-JIS character; the file must be saved in Shift-JIS");
                reported_invalid = true;
            }
            // Only one byte is passed over even when two were shown, so the second is examined
            // again as a possible start of a character.
            ++i;
            continue;
        }
        const std::string_view ch = s.substr(i, len);
        // The tab is let through here; choices_line warns about it where it would become part of a
        // choice.
        if (len == 1 && (c < 0x20 || c == 0x7F) && c != '\t') {
            if (!reported_control) {
                diag_->error(line, "the control character " + hex_bytes(ch) + ' ' + where(i) +
                                      " does not belong in a question file");
                reported_control = true;
            }
        } else if (len == 2 && !cp_.decode_char(ch)) {
            if (!reported_undefined) {
                diag_->error(line, "the code " + hex_bytes(ch) + ' ' + where(i) +
                                      " is not a character of Shift-JIS (CP932) and cannot be decoded");
                reported_undefined = true;
            }
        } else if (len == 2 && sjis_user_defined(c)) {
            // Reached only when the code can be decoded, so a character gets either the error
            // above or this warning, not both.
            if (!reported_user) {
                diag_->warning(line, "the user-defined character " + hex_bytes(ch) + ' ' + where(i) +
                                        " has no picture in the screen font");
                reported_user = true;
            }
        }
        i += len;
    }
}

void Checker::check_length(int index, std::size_t limit, const std::string& what)
{
    // The length is in bytes, not characters, and a line exactly at the limit passes.
    const std::size_t n = text(index).size();
    if (n > limit)
        diag_->error(index + 1, what + " is " + bytes_long(n) + "; at most " + std::to_string(limit) +
                                   " bytes are allowed");
}

std::string Checker::shift_hint()
{
    // The hint is given once per file, as one misplaced line can upset every later record. Calling
    // this uses the hint up, so callers do so only while building a message that will be reported.
    if (hinted_shift_)
        return "";
    hinted_shift_ = true;
    return " (when a record above has a line too many or too few, every record after it is "
           "shifted; look there first)";
}

// Returns the first word even when it is too long or followed by others, and an empty string for
// an empty line. The caller stores the result either way, so the list keeps one entry per line and
// the names stay at their numbers.
std::string Checker::check_name(int index, const char* kind, int number, bool era)
{
    const int line = index + 1;
    // The local name hides the member function, hence the `this->` in the call.
    const auto& words = this->words(index);
    const std::string which = std::string("the name of ") + kind + " number " + std::to_string(number);
    if (words.empty()) {
        diag_->error(line, "this line should hold " + which + " but is empty");
        return {};
    }
    if (words.size() > 1)
        diag_->error(line, which + " must be one word without blanks, but this line holds " +
                              count_of(static_cast<int>(words.size()), "word", "words") + "; the program would read " +
                              q(words[1]) + " as the next name and read the rest of the file wrongly");
    const std::string_view name = words[0];
    // The hard limit is tested first, so a name over it gets the error without the warning about
    // the menu. Region names have no such warning.
    if (name.size() > limits::name)
        diag_->error(line, which + ' ' + q(name) + " is " + bytes_long(name.size()) + "; at most " +
                              std::to_string(limits::name) + " bytes are allowed");
    else if (era && name.size() > limits::name_shown)
        diag_->warning(line, "the era name " + q(name) + " is " + bytes_long(name.size()) +
                                "; the lesson boxes of the menu show only 4 bytes (4 half-width or 2 "
                                "full-width characters)");
    return std::string(name);
}

// The count lines: anything after the number would be read as the first name.
void Checker::count_line(int index, int value, int low, int high, const char* what, const char* one)
{
    const auto& words = this->words(index);
    if (words.size() > 1)
        diag_->error(index + 1, std::string("this line should hold only the number of ") + what +
                                    ", but goes on with " + q(words[1]) + "; the program would read that as the first " +
                                    one + " name");
    // The number itself is already known to be readable, because run skips the header checks once
    // HeaderCheck has found a bad count. Only its range is judged here.
    if (value < low || value > high) {
        std::string m = std::string("the number of ") + what + " is " + std::to_string(value) + "; it must be " +
                        std::to_string(low) + " to " + std::to_string(high);
        if (value > high)
            m += " (the " + ordinal(high + 1) + ' ' + one + " is on line " + std::to_string(shown(index + high + 2)) +
                 ")";
        diag_->error(index + 1, m);
    }
    check_length(index, limits::line, "the line");
}

// A line of the header, once the counts before it are known.
void Checker::header_line(int index, const formats::QuestionLines& counts)
{
    // Two titles and the count of eras take indexes 0 to 2, then come the era names. With 5 eras
    // they fill indexes 3 to 7 and the count of regions is at index 8. The value means nothing yet
    // for the title lines, which are told apart first.
    const int region_line = 3 + counts.eras();
    if (index < 2) {
        data_.titles[static_cast<std::size_t>(index)] = text(index);
        check_length(index, limits::line, index == 0 ? "the first title line" : "the second title line");
    } else if (index == 2) {
        count_line(index, counts.eras(), 1, limits::max_eras, "eras", "era");
    } else if (index < region_line) {
        // Eras are numbered from 0, as the records refer to them: the name at index 3 is era 0.
        data_.eras.push_back(check_name(index, "era", index - 3, true));
        check_length(index, limits::line, "the line");
    } else if (index == region_line) {
        count_line(index, counts.regions(), 0, limits::max_regions, "regions", "region");
    } else {
        // Index region_line + 1 holds region 0.
        data_.regions.push_back(check_name(index, "region", index - region_line - 1, false));
        check_length(index, limits::line, "the line");
    }
}

// Stops at the first missing or unreadable number and leaves the record's three fields as they
// were. Numbers that can be read but are out of range are stored and reported.
void Checker::numbers_line(QuestionRecord& r, int index, const std::string& rec)
{
    const int line = index + 1;
    check_length(index, limits::line, rec + "the first line");
    const auto& words = this->words(index);
    static const char* const names[3] = {"era number", "region number", "importance"};
    int values[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k) {
        if (static_cast<std::size_t>(k) >= words.size()) {
            diag_->error(line, rec + "the first line needs three numbers (era, region, importance) but holds " +
                                  std::to_string(words.size()) + shift_hint());
            return;
        }
        const std::string_view word = words[static_cast<std::size_t>(k)];
        // The reader's result for the same word, saved by run when it met the record's first line.
        // Judging that result, rather than converting the word again, keeps the check in step with
        // the reader.
        const integer::Read& n = numbers_[static_cast<std::size_t>(k)];
        if (const NumberFault fault = number_fault(word, n); fault != NumberFault::none) {
            // Only a fault in the first word brings the hint: a line that does not even start with
            // a number is probably another line of a shifted record.
            diag_->error(line, rec + describe_number_problem(q(word), fault, std::string("the ") + names[k]) +
                                  (k == 0 ? shift_hint() : ""));
            return;
        }
        values[k] = n.value;
    }
    r.era = values[0];
    r.region = values[1];
    r.importance = values[2];

    // Capped at the program's maximum, so that an overlong list, already reported in the header,
    // does not make higher numbers valid. With 5 eras the numbers 0 to 4 pass; with 0 the test is
    // skipped.
    const int era_limit = std::min(eras_, limits::max_eras);
    if (era_limit > 0 && r.era >= era_limit)
        diag_->error(line, rec + "the era number " + std::to_string(r.era) + " is not in the list of eras (0 to " +
                              std::to_string(era_limit - 1) + ")");
    // The program's own regions come first, then the file's list. A file may have no regions at
    // all, and then only the first test applies. Negative numbers cannot get here, as a word with
    // a sign is refused above.
    if (r.region >= limits::program_regions)
        diag_->error(line, rec + "the region number " + std::to_string(r.region) +
                              " is not 0 (Europe), 1 (West Asia) or 2 (East Asia)");
    else if (regions_ > 0 && r.region >= regions_)
        diag_->error(line, rec + "the region number " + std::to_string(r.region) +
                              " is not in the list of regions of this file (0 to " + std::to_string(regions_ - 1) + ")");
    if (r.importance >= limits::importances)
        diag_->error(line, rec + "the importance " + std::to_string(r.importance) +
                              " is not 0 (basic) or 1 (advanced)");
}

void Checker::year_event_line(QuestionRecord& r, int index, const std::string& rec)
{
    const int line = index + 1;
    const std::string_view s = text(index);
    const auto& words = this->words(index);
    if (words.empty()) {
        diag_->error(line, rec + "the second line is empty; it must hold the year and the event, separated by a blank" +
                              shift_hint());
        return;
    }
    const std::string_view year = words[0];
    // Stored before it is judged, so the record holds the year as written even when it is faulty.
    r.year = year;
    if (!all_ascii_digits(year)) {
        // Full-width digits look right on the screen, so they get a message of their own.
        if (has_fullwidth_digit(year))
            diag_->error(line, rec + "the year " + q(year) + " must be written with half-width digits (0-9)");
        else
            diag_->error(line, rec + "the year " + q(year) + " must consist of the digits 0-9 only");
    } else if (year.size() > limits::year_digits) {
        // The tests exclude one another: 01789 is reported for its five digits, not also for its
        // leading zero. A single 0 passes them all.
        diag_->error(line, rec + "the year " + q(year) + " has " + std::to_string(year.size()) +
                              " digits; at most 4 are allowed");
    } else if (year.size() > 1 && year[0] == '0') {
        diag_->error(line, rec + "the year " + q(year) +
                              " starts with 0; write it without leading zeros, as the students key it in");
    }
    if (words.size() < 2) {
        diag_->error(line, rec + "the second line holds only " + q(year) +
                              "; the year and the event must be two words separated by a blank (the program would "
                              "take the next line's first word as the event and read the record wrongly)");
        // The event stays unset, which makes answer_in_event pass this record over.
        return;
    }
    const std::string_view event = words[1];
    r.event = event;
    if (event.size() > limits::word)
        diag_->error(line, rec + "the event " + q(event) + " is " + bytes_long(event.size()) + "; at most " +
                              std::to_string(limits::word) + " bytes are allowed (a full-width character takes 2)");
    else if (event.size() > limits::event_shown)
        diag_->warning(line, rec + "the event " + q(event) + " is " + bytes_long(event.size()) +
                                "; the event table of the ordering questions shows only 32 bytes");
    // For \"1789 abc def\" this is 8, so the ignored text is \" def\" with its blank.
    const std::size_t rest = end_of_word(s, event);
    if (words.size() > 2)
        diag_->warning(line, rec + "the program ignores " + q(s.substr(rest)) +
                                " after the event; inside an event use a full-width blank instead of a half-width one");
    // Trailing blanks count as well, so this can fail on a line that has just two words.
    if (s.size() - rest > limits::line)
        diag_->error(line, rec + "the text after the event is " + bytes_long(s.size() - rest) + "; at most " +
                              std::to_string(limits::line) + " bytes are allowed");
}

void Checker::sentence_answer_line(QuestionRecord& r, int index, const std::string& rec)
{
    const int line = index + 1;
    const std::string_view s = text(index);
    const auto& words = this->words(index);
    if (words.size() < 2) {
        diag_->error(line, rec + (words.empty() ? std::string("the third line is empty")
                                               : "the third line holds only one word, " + q(words[0])) +
                              "; it must hold the question sentence and its answer, separated by a blank (the program "
                              "would take the next line's first word and read the record wrongly)" +
                              (words.empty() ? shift_hint() : ""));
        // A lone word is taken as the sentence. The answer stays unset, and the later checks that
        // compare with it are skipped.
        if (!words.empty())
            r.sentence = words[0];
        return;
    }
    const std::string_view sentence = words[0], answer = words[1];
    r.sentence = sentence;
    r.answer = answer;
    if (sentence.size() > limits::sentence)
        diag_->error(line, rec + "the question sentence is " + bytes_long(sentence.size()) + "; at most " +
                              std::to_string(limits::sentence) + " bytes are allowed (a full-width character takes 2)");
    // Over the storage limit is an error; within it but wider than the list of choices shows is a
    // warning. Choices are held to the same two limits.
    if (answer.size() > limits::word)
        diag_->error(line, rec + "the answer " + q(answer) + " is " + bytes_long(answer.size()) + "; at most " +
                              std::to_string(limits::word) + " bytes are allowed");
    else if (answer.size() > limits::answer_shown)
        diag_->warning(line, rec + "the answer " + q(answer) + " is " + bytes_long(answer.size()) +
                                "; the list of choices shows only 30 bytes");
    // Further words usually mean a half-width blank inside the sentence, so that its second part
    // was taken as the answer. The warning therefore quotes both the answer and what follows it.
    const std::size_t rest = end_of_word(s, answer);
    if (words.size() > 2)
        diag_->warning(line, rec + "the program reads " + q(answer) + " as the answer and ignores " +
                                q(s.substr(rest)) + "; the question sentence must not contain half-width blanks");
    if (s.size() - rest > limits::line)
        diag_->error(line, rec + "the text after the answer is " + bytes_long(s.size() - rest) + "; at most " +
                              std::to_string(limits::line) + " bytes are allowed");
}

void Checker::choices_line(QuestionRecord& r, int index, const std::string& rec)
{
    const int line = index + 1;
    const std::string_view s = text(index);
    check_length(index, limits::group_line, rec + "the line of wrong choices");
    // The line's ready-made words are not used, because here only blanks may separate.
    const auto words = choice_words(s);
    if (words.size() != 4)
        diag_->error(line, rec + "the line of wrong choices holds " +
                              count_of(static_cast<int>(words.size()), "word", "words") +
                              "; it needs exactly four, separated by blanks" + (words.empty() ? shift_hint() : ""));
    if (s.find('\t') != std::string_view::npos)
        diag_->warning(line, rec + "the line of wrong choices contains a tab; only blanks separate the choices, "
                                  "so the tab becomes part of a choice");
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string_view w = words[k];
        // Each word is kept, even when there are not four; the count has been reported above.
        r.choices.emplace_back(w);
        if (w.size() > limits::word)
            diag_->error(line, rec + "the choice " + q(w) + " is " + bytes_long(w.size()) + "; at most " +
                                  std::to_string(limits::word) + " bytes are allowed");
        else if (w.size() > limits::answer_shown)
            diag_->warning(line, rec + "the choice " + q(w) + " is " + bytes_long(w.size()) +
                                    "; the list of choices shows only 30 bytes");
        // A choice equal to the answer gets that message alone. Otherwise the count looks at the
        // words before this one: for A B A A the third word finds one earlier A and is reported,
        // the fourth finds two and is not.
        if (!r.answer.empty() && w == r.answer)
            diag_->warning(line, rec + "the wrong choice " + q(w) + " is the answer itself");
        else if (std::count(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(k), w) == 1)
            diag_->warning(line, rec + "the choice " + q(w) + " appears twice");
    }
}

// The one-question-one-answer screen lists the set's events beside the question, so an
// answer that can be read in its own event gives itself away.
void Checker::answer_in_event(const QuestionRecord& r, int index, const std::string& rec)
{
    // Either may be missing after a fault in its own line, which has been reported there.
    if (r.answer.empty() || r.event.empty())
        return;
    const std::string said = rec + "the answer " + q(r.answer) + " stands in its own event " + q(r.event);
    const char* const why = "; the one-question-one-answer screen shows the event beside the question";
    if (contains_text(r.event, r.answer)) {
        diag_->warning(index + 1, said + why);
        return;
    }
    // Tried only when the whole answer was not found, so a record gets at most one of these
    // warnings.
    const std::string_view stem = answer_stem(r.answer);
    if (contains_text(r.event, stem))
        diag_->warning(index + 1, said + " as " + q(stem) + why);
}

// Needs the record's four lines in the window and the numbers of the first in numbers_. The order
// matters: choices_line compares with the answer, and answer_in_event needs the event too. The
// record is stored even when faulty, so finish can take the size of data_.records as the number of
// complete records.
void Checker::check_record(int number, int first)
{
    QuestionRecord r;
    r.line = first + 1;
    const std::string rec = "record " + std::to_string(number) + ": ";
    numbers_line(r, first, rec);
    year_event_line(r, first + 1, rec);
    sentence_answer_line(r, first + 2, rec);
    choices_line(r, first + 3, rec);
    answer_in_event(r, first + 2, rec);
    data_.records.push_back(std::move(r));
}

QuestionData Checker::run()
{
    formats::QuestionLines lines(bytes_, formats::TextLines::Breaks::editor, 0);
    HeaderCheck counts;
    // The lines of a record gather here rather than in window_, whose first place is overwritten
    // by each line's byte check.
    std::array<formats::TextLine, limits::record_lines> record{};
    formats::QuestionLine l;
    while (lines.next(l)) {
        const int index = l.line.at.line - 1;
        // Must come before the tests of bad() below, so that the line with the faulty count is
        // itself kept from the header checks.
        counts.see(l);
        // Only the lines the program reads matter.
        if (l.role == formats::QuestionLine::Role::after && !counts.bad())
            continue;
        // A window of one line for the byte check and, after it, the header check; the other
        // places may still hold older lines.
        window_first_ = index;
        window_[0] = l.line;
        diag_ = &byte_faults_;
        check_bytes(index);
        // lf_ goes up only for a line that ends this way, and the old value 0 marks the first.
        if (l.line.end == formats::LineEnd::Lf && lf_++ == 0)
            first_lf_ = index + 1;
        if (l.line.end == formats::LineEnd::Cr && cr_++ == 0)
            first_cr_ = index + 1;
        if (l.line.end == formats::LineEnd::None)
            open_end_ = index + 1;
        // After an unreadable count it is unknown which line is which, so the rest of the file
        // gets the byte and line end checks only.
        if (counts.bad())
            continue;

        if (l.role == formats::QuestionLine::Role::header) {
            // Its faults count only once the header has been read to its end.
            diag_ = &header_;
            header_line(index, lines);
            // True on the last header line. If the file ends earlier, header_ is never passed on
            // and finish reports the short header instead.
            if (lines.counted() && index + 1 == lines.header()) {
                structure_.append(header_);
                // Set before the first record is checked, as numbers_line needs both.
                eras_ = lines.eras();
                regions_ = lines.regions();
                data_.header_lines = lines.header();
            }
        } else if (l.role == formats::QuestionLine::Role::record) {
            record[static_cast<std::size_t>(l.at - 1)] = l.line;
            // Copied now, because the next call of lines.next fills `l` anew.
            if (l.at == 1)
                numbers_ = l.numbers;
            // A record is checked only when its fourth line has come; one cut off by the end of
            // the file is left to finish.
            if (l.at == limits::record_lines) {
                window_ = record;
                // For a fourth line at index 14 the record starts at index 11.
                window_first_ = index + 1 - limits::record_lines;
                diag_ = &structure_;
                check_record(l.record, window_first_);
            }
        }
    }
    Diagnostics found;
    diag_ = &found;
    QuestionData data = finish(lines, counts);
    found.renumber([&](int line) { return line > 0 ? shown(line) : line; });
    result_.append(found);
    return data;
}

// Goes from faults that make all else pointless to finer ones, and returns early where later
// messages would only mislead. Those returns give empty data, except for a file with too few
// records, which yields the ones it has.
QuestionData Checker::finish(const formats::QuestionLines& lines, const HeaderCheck& counts)
{
    const int count = lines.lines();
    if (count == 0) {
        diag_->error(0, "the file is empty");
        return {};
    }
    // A Shift-JIS file rarely passes as UTF-8, but the test is made only when bytes were refused,
    // so a file with clean bytes is never turned away for this.
    if (byte_faults_.errors() > 0 && looks_like_utf8(bytes_)) {
        // Every line would be listed; one message says what is wrong.
        diag_->error(0, "this file is UTF-8 text, but a question data file must be Shift-JIS; "
                        "make it from its UTF-8 source with 'ktd-data encode'");
        return {};
    }
    // Appended first, so that byte faults are reported even when the header turns out to be
    // unusable.
    diag_->append(byte_faults_);
    if (lf_ > 0)
        diag_->error(first_lf_, "this line ends with a bare LF; the program needs CR LF line ends (" +
                                    count_of(lf_, "line", "lines") + " in all; 'ktd-data decode' followed by "
                                    "'ktd-data encode' writes them correctly)");
    if (cr_ > 0)
        diag_->error(first_cr_, "this line ends with a bare CR; the program needs CR LF line ends (" +
                                    count_of(cr_, "line", "lines") + " in all)");
    if (open_end_ > 0)
        diag_->warning(open_end_, "the last line has no line end; end it with CR LF");

    const HeaderLayout h = counts.header(lines);
    if (h.status == HeaderLayout::Bad) {
        diag_->error(h.bad_line, h.problem + "; the rest of the file cannot be checked");
        return {};
    }
    if (h.status == HeaderLayout::Short) {
        diag_->error(count, "the file ends at line " + std::to_string(shown(count)) +
                                ", inside its list of eras and regions; no question records follow");
        return {};
    }
    // Held back until here because these messages depend on the counts in the header.
    diag_->append(structure_);

    const int k = static_cast<int>(data_.records.size());
    if (k < limits::questions) {
        // The number of lines before the first incomplete record. With 10 header lines and 2
        // records it is 18: a file of 18 lines ends cleanly after record 2, one of 20 has two
        // lines of record 3.
        const int first = h.lines + k * limits::record_lines;
        const int missing = limits::questions - k;
        const std::string ends = "the file ends at line " + std::to_string(shown(count));
        if (first >= count)
            diag_->error(count, ends + " after " + count_of(k, "record", "records") + "; there must be exactly 300 (" +
                                    std::to_string(missing) + " missing)");
        else
            diag_->error(count, ends + " inside record " + std::to_string(k + 1) + ", which has only " +
                                    count_of(count - first, "line", "lines") +
                                    " of its 4; there must be exactly 300 complete records");
        return std::move(data_);
    }
    // The comparison with the program's readers assumes a file laid out as checked, so one error
    // of any kind rules it out. Warnings do not.
    if (diag_->errors() == 0)
        take_program_view();
    const int end = h.lines + limits::questions * limits::record_lines;
    if (count > end)
        diag_->warning(end + 1, "the file goes on after the 300th record with " +
                                    count_of(count - end, "more line", "more lines") + ", which the program ignores");
    return std::move(data_);
}

// A file whose lines pass every check is read by the program as they are laid out: its
// two walks (the start-up's and the text loader's) find every item on the line the
// layout gives it. What is handed on is what the program read.
void Checker::take_program_view()
{
    const std::string_view index_bytes(bytes_);
    const formats::QuestionIndex index = formats::read_question_index(index_bytes, limits::questions, bytes_.size());
    std::vector<formats::RecordTexts> texts;
    const std::string_view text_bytes(bytes_);
    formats::read_question_texts(
        text_bytes, data_.header_lines, limits::questions,
        [&](int, const formats::RecordTexts& t) { texts.push_back(t); }, bytes_.size());

    int differs = 0;   // the first line read otherwise than laid out
    const auto expect = [&](bool same, int line) {
        // Only the first difference is kept, since one misread line usually moves everything after
        // it. The calls below therefore go from the top of the file downwards.
        if (!same && differs == 0)
            differs = line;
    };
    const auto word_at = [&](const formats::Word& w, std::string_view text, int line) {
        // The same text on another line is a difference too: it shows that the program's walk has
        // left the layout.
        expect(w.text == text && w.at.line == line, line);
    };
    expect(index.has_regions && index.eras == static_cast<int>(data_.eras.size()) && index.eras_at.line == 3 &&
               index.regions == static_cast<int>(data_.regions.size()) &&
               index.era_names.size() == data_.eras.size() && index.region_names.size() == data_.regions.size(),
           3);
    for (std::size_t i = 0; i < index.era_names.size() && i < data_.eras.size(); ++i)
        word_at(index.era_names[i], data_.eras[i], static_cast<int>(4 + i));
    for (std::size_t i = 0; i < index.region_names.size() && i < data_.regions.size(); ++i)
        word_at(index.region_names[i], data_.regions[i], static_cast<int>(5 + data_.eras.size() + i));
    expect(index.records.size() == data_.records.size() && texts.size() == data_.records.size(), data_.header_lines + 1);
    for (std::size_t q = 0; q < data_.records.size() && q < index.records.size() && q < texts.size(); ++q) {
        QuestionRecord& r = data_.records[q];
        const formats::Classification& c = index.records[q];
        const formats::RecordTexts& t = texts[q];
        const int numbers[3] = {r.era, r.region, r.importance};
        // All three numbers must have been read, have the stored values and come from the record's
        // first line.
        for (std::size_t k = 0; k < 3; ++k)
            expect(c.read == 3 && c.values[k] == numbers[k] && c.at[k].line == r.line, r.line);
        word_at(t.year, r.year, r.line + 1);
        word_at(t.event, r.event, r.line + 1);
        word_at(t.sentence, r.sentence, r.line + 2);
        word_at(t.answer, r.answer, r.line + 2);
        // The program's text of the line is split by the same rule as in choices_line, so that the
        // two lists are comparable.
        expect(choice_words(t.choices.text) == std::vector<std::string_view>(r.choices.begin(), r.choices.end()) &&
                   t.choices.at.line == r.line + 3,
               r.line + 3);
    }
    if (differs != 0)
        diag_->error(shown(differs), "the program reads this line otherwise than its layout says; check the lines "
                                     "before it for blanks or line ends that do not belong there");
}

}  // namespace

NumberFault number_fault(std::string_view word, const integer::Read& read)
{
    // Comes first, so that the two tests below deal with digits only.
    if (!all_ascii_digits(word))
        return NumberFault::not_number;
    // Tested before the status, so a word read as octal is reported for its leading zero even when
    // the reading failed. A single 0 is a proper number and passes.
    if (read.base == 8 && word.size() > 1)
        return NumberFault::leading_zero;
    if (read.status != integer::Read::ok)
        return NumberFault::too_large;
    return NumberFault::none;
}

bool HeaderCheck::see(const formats::QuestionLine& line)
{
    // The first fault stays: later lines change neither the problem nor its line, and the result
    // remains false. Lines without a count leave the state as it is.
    if (bad() || line.count == formats::QuestionLine::Count::none)
        return !bad();
    const std::string what = line.count == formats::QuestionLine::Count::eras ? "eras" : "regions";
    const auto& words = line.line.words;
    if (words.empty())
        problem_ = "this line should hold the number of " + what + " but is empty";
    else if (const NumberFault fault = number_fault(words[0], line.numbers[0]); fault != NumberFault::none)
        problem_ = describe_number_problem(ascii_or_hex(words[0]), fault, "the number of " + what);
    else
        return true;
    bad_line_ = line.line.at.line;
    return false;
}

HeaderLayout HeaderCheck::header(const formats::QuestionLines& lines) const
{
    HeaderLayout h;
    // Never below 0, whatever the reader holds when the counts were not reached.
    h.eras = std::max(lines.eras(), 0);
    h.regions = std::max(lines.regions(), 0);
    h.lines = lines.header();
    // A bad count goes before a short file, because without it the length of the header is
    // unknown. Call this after the last line has been read, as it compares the number of lines so
    // far with the header's.
    if (bad()) {
        h.status = HeaderLayout::Bad;
        h.bad_line = bad_line_;
        h.problem = problem_;
    } else if (!lines.counted() || lines.lines() < lines.header()) {
        h.status = HeaderLayout::Short;
    }
    return h;
}

// `shown` goes into the message as it is, so the caller must have quoted it and made it printable;
// `what` starts the sentence. NumberFault::none gives an empty string.
std::string describe_number_problem(const std::string& shown, NumberFault fault, const std::string& what)
{
    switch (fault) {
    case NumberFault::not_number:
        return what + " must be a number written with the digits 0-9, but this line has " + shown;
    case NumberFault::leading_zero:
        return what + ' ' + shown +
               " starts with 0; write it without leading zeros (the program would read it as an octal number)";
    case NumberFault::too_large:
        return what + ' ' + shown + " is far too large";
    case NumberFault::none:
        break;
    }
    return {};
}

std::string ascii_or_hex(std::string_view token)
{
    const bool ascii = std::all_of(token.begin(), token.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
    // Bytes outside printable ASCII are given in hexadecimal, at most the first 12, to keep the
    // message short when the word is long.
    return ascii ? '\'' + std::string(token) + '\'' : "the bytes " + hex_bytes(token.substr(0, 12));
}

std::string ordinal(int n)
{
    // 11, 12 and 13 take \"th\" in every hundred, so the last two digits are looked at before the
    // last one: 111 gives 111th, 121 gives 121st.
    const int tens = n % 100, ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

QuestionData read_question_data(std::string_view bytes, Cp932& cp, Diagnostics& diag)
{
    // The empty function makes shown return the file's own line numbers.
    return read_question_data(bytes, cp, diag, {});
}

QuestionData read_question_data(std::string_view bytes, Cp932& cp, Diagnostics& diag,
                                const std::function<int(int)>& line_of)
{
    return Checker(bytes, cp, diag, line_of).run();
}

}  // namespace ktdtool
