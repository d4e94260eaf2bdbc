/*
 * Converts a question file between its UTF-8 source and its CP932 data file, one character at a
 * time. Both directions walk the lines through QuestionLines while a HeaderCheck follows the
 * counts, and both end by running read_question_data on the data file. The source has an empty
 * line before each record, which encoding drops and decoding adds. Errors come in stages,
 * characters first, then the header, then the records, and a failed stage ends the work. The
 * output may be partly filled on failure, so the return value decides whether it can be used.
 */
#include "formats/question_source.h"

#include "formats/question_check.h"
#include "formats/questiondata.h"

#include <map>
#include <string>
#include <vector>

namespace ktdtool {

namespace {

// A character that does not come back as itself after the trip through the other
// encoding: reported once, at its first place.
struct Altered {
    int first_line;
    int times;
    std::string message;
};

// The messages come in the byte order of the map's keys, not in the order of the lines.
void report_altered(const std::map<std::string, Altered>& altered, Diagnostics& diag)
{
    for (const auto& [key, a] : altered)
        diag.warning(a.first_line, a.message + (a.times > 1 ? " (" + std::to_string(a.times) + " times in the file)" : ""));
}

// The last few characters before pos of a UTF-8 line, to point at a spot in messages.
std::string utf8_context(std::string_view line, std::size_t pos)
{
    if (pos == 0)
        return "at the start of the line";
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < pos;) {
        starts.push_back(i);
        // A byte that is not UTF-8 counts as one step, so the loop always moves on.
        const std::size_t len = utf8_char_length(line, i);
        i += len == 0 ? 1 : len;
    }
    // Shows at most eight characters: with 10 before pos it starts at starts[2].
    const std::size_t start = starts.size() > 8 ? starts[starts.size() - 8] : 0;
    return "after '" + std::string(line.substr(start, pos - start)) + "'";
}

// The line of the source that holds line `line` (1-based) of the data file made from it:
// the source has one empty line before each record.
int source_line(int line, const HeaderLayout& h)
{
    // Header lines have the same number in both files. When the layout is not known the number is
    // passed on as it is.
    if (h.status != HeaderLayout::Ok || line <= h.lines)
        return line;
    const int rel = line - h.lines - 1;
    const int record = rel / limits::record_lines;
    // Past the last record all the empty lines have been passed, one for each question.
    if (record >= limits::questions)
        return line + limits::questions;
    return h.lines + record * (limits::record_lines + 1) + 1 + rel % limits::record_lines + 1;
}

}  // namespace

bool encode_source(std::string_view source, std::string& out, Cp932& cp, Diagnostics& diag)
{
    out.clear();
    std::string_view s = source;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") {
        s.remove_prefix(3);
        diag.warning(1, "the source starts with a byte order mark, which is left out");
    }

    // Lines at LF; a CR before the LF (a source saved with CR LF ends) is accepted.
    formats::QuestionLines lines(s, formats::TextLines::Breaks::lf, 1);
    // Has to see every line in order, as header() draws its result from them after the loop.
    HeaderCheck counts;
    Diagnostics structure;   // reported only when every character could be written
    std::map<std::string, Altered> altered;
    int crlf = 0;
    std::string converted;
    formats::QuestionLine l;
    while (lines.next(l)) {
        const std::string_view line = l.line.text;
        if (l.line.end == formats::LineEnd::CrLf)
            ++crlf;
        const int number = l.line.at.line;
        // Past a count that breaks the rule the layout is unknown.
        const auto role = counts.see(l) ? l.role : formats::QuestionLine::Role::after;

        converted.clear();
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t len = utf8_char_length(line, i);
            if (len == 0) {
                diag.error(number, "the byte " + hex_bytes(line.substr(i, 1)) + ' ' + utf8_context(line, i) +
                                       " is not UTF-8 text; the source must be saved as UTF-8");
                // Where the next character begins is unknown after a bad byte, so the rest of this
                // line is skipped; the next line is still checked.
                break;
            }
            const std::string_view ch = line.substr(i, len);
            const char32_t code = utf8_code_point(ch);
            // Lines break at LF only, so a CR without an LF after it is still in the line and is
            // refused here.
            if ((code < 0x20 && code != '\t') || code == 0x7F) {
                diag.error(number, "the control character " + code_point_name(code) + ' ' + utf8_context(line, i) +
                                       " does not belong in a question file");
            } else if (auto bytes = cp.encode_char(ch)) {
                converted += *bytes;
                const auto back = cp.decode_char(*bytes);
                // Writing succeeded, but the code reads back as another character. That is a
                // warning, not an error, and the code stays in the output.
                if (!back || *back != ch) {
                    // The entry starts at 0 times and is counted up below, so the message is built
                    // only for the first place.
                    auto [it, fresh] = altered.try_emplace(std::string(ch), Altered{number, 0, {}});
                    if (fresh)
                        it->second.message = "the character '" + std::string(ch) + "' (" + code_point_name(code) +
                                             ") is written as the Shift-JIS code " + hex_bytes(*bytes) +
                                             ", which reads back as '" + back.value_or("?") + "' (" +
                                             code_point_name(utf8_code_point(back.value_or("?"))) + ")";
                    ++it->second.times;
                }
            } else {
                diag.error(number, "the character '" + std::string(ch) + "' (" + code_point_name(code) + ") " +
                                       utf8_context(line, i) +
                                       " cannot be written in Shift-JIS (CP932); replace it with another character");
            }
            i += len;
        }

        // The first line out of structure stops the search: every line after it would be wrong too.
        if (role == formats::QuestionLine::Role::separator) {
            if (!line.empty() && structure.errors() == 0)
                structure.error(number, "record " + std::to_string(l.record) +
                                            " must begin with one empty line, but this line holds '" +
                                            std::string(line) +
                                            "' (each record is an empty line and then exactly four lines; is a line "
                                            "missing or one too many above?)");
            // The empty line belongs to the source only and is not written. Its characters were
            // still checked above.
            continue;
        }
        if (role == formats::QuestionLine::Role::record && line.empty() && structure.errors() == 0)
            structure.error(number, "this empty line is line " + std::to_string(l.at) + " of record " +
                                        std::to_string(l.record) +
                                        "; each record is one empty line and then exactly four lines of text (is "
                                        "there an empty line too many, or a line missing above?)");
        out += converted;
        out += "\r\n";
    }
    // Every line got a CR LF; when the source does not end with a line end, the last one is taken
    // off again so that the data file ends the same way.
    if (!s.empty() && s.back() != '\n' && out.size() >= 2)
        out.resize(out.size() - 2);
    if (crlf > 0)
        diag.warning(0, "the source has CR LF line ends (" + count_of(crlf, "line", "lines") +
                            "); they are accepted, but the source is meant to have LF line ends");
    report_altered(altered, diag);
    // Counts all errors in diag, so one that was there before the call also makes it fail.
    if (diag.errors() > 0)
        return false;
    const HeaderLayout h = counts.header(lines);
    if (h.status == HeaderLayout::Bad) {
        diag.error(h.bad_line, h.problem);
        return false;
    }
    // Held back until the header is known to be good, since a wrong count there moves every record
    // and would make this message misleading.
    if (structure.errors() > 0) {
        diag.append(structure);
        return false;
    }

    // What is written must pass every check a data file gets, told at the source's lines.
    Diagnostics found;
    // The check counts lines of the data file, so the function given to it turns each number into
    // that of the source.
    read_question_data(out, cp, found, [&](int line) { return source_line(line, h); });
    diag.append(found);
    return found.errors() == 0;
}

bool decode_data(std::string_view data, std::string& out, Cp932& cp, Diagnostics& diag)
{
    out.clear();
    // Here a lone CR ends a line too, and the 0 says that a data file has no empty line between
    // records.
    formats::QuestionLines lines(data, formats::TextLines::Breaks::editor, 0);
    HeaderCheck counts;
    // The data file as the written source encodes again: the same lines with CR LF ends.
    std::string again;
    std::map<std::string, Altered> altered;
    int bare = 0, first_bare = 0;
    formats::QuestionLine l;
    while (lines.next(l)) {
        const int number = l.line.at.line;
        const bool laid_out = counts.see(l);
        // bare goes up only for lines that end in a lone LF or CR, and the first of them gives the
        // line for the warning. A last line without any end does not count.
        if ((l.line.end == formats::LineEnd::Lf || l.line.end == formats::LineEnd::Cr) && bare++ == 0)
            first_bare = number;
        // Adds the empty line that the source has before each record. Once the counts break the
        // rule no more are added.
        if (laid_out && l.role == formats::QuestionLine::Role::record && l.at == 1)
            out += '\n';
        const std::string_view line = l.line.text;
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t len = sjis_char_length(line, i);
            if (len == 0) {
                diag.error(number, "the byte " + hex_bytes(line.substr(i, 1)) + " after '" +
                                       cp.display(line.substr(0, i)) +
                                       "' is not part of a Shift-JIS character; the file cannot be converted");
                break;
            }
            const std::string_view ch = line.substr(i, len);
            if (auto text = cp.decode_char(ch)) {
                out += *text;
                // CP932 has more than one code for some characters, so a code can decode well and
                // still be written back as a different one.
                const auto back = cp.encode_char(*text);
                if (!back || *back != ch) {
                    auto [it, fresh] = altered.try_emplace(std::string(ch), Altered{number, 0, {}});
                    if (fresh)
                        it->second.message = "the character '" + *text + "' is stored with the code " + hex_bytes(ch) +
                                             "; 'ktd-data encode' writes it back with its usual code " +
                                             (back ? hex_bytes(*back) : std::string("(none)"));
                    ++it->second.times;
                }
            } else {
                // The length of the code is known even though it has no character, so the loop
                // goes on and can report more of them in this line.
                diag.error(number, "the code " + hex_bytes(ch) + " after '" + cp.display(line.substr(0, i)) +
                                       "' is not a character of Shift-JIS (CP932); the file cannot be converted");
            }
            i += len;
        }
        again += line;
        // A last line without a line end stays without one in both texts.
        if (l.line.end != formats::LineEnd::None) {
            out += '\n';
            again += "\r\n";
        }
    }
    if (bare > 0)
        diag.warning(first_bare, count_of(bare, "line ends", "lines end") +
                                     " with a bare LF or CR instead of CR LF; the source gets LF line ends, and "
                                     "'ktd-data encode' writes CR LF");
    report_altered(altered, diag);
    if (diag.errors() > 0)
        return false;
    const HeaderLayout h = counts.header(lines);
    if (h.status == HeaderLayout::Bad) {
        diag.error(h.bad_line, h.problem + "; the records cannot be found");
        return false;
    }

    // A source is written only when the data file it encodes to passes every check.
    Diagnostics found;
    // No line mapping is needed: this text has the same lines as the data file, so the numbers
    // already fit.
    read_question_data(again, cp, found);
    diag.append(found);
    return found.errors() == 0;
}

}  // namespace ktdtool
