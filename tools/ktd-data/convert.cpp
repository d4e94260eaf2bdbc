/*
 * Converts question text between UTF-8 source lines and a Shift-JIS data file, in both directions.
 * Each direction splits its input into lines, converts them character by character while noting
 * problems, stops if there is an error, finds where the header ends, and lets walk_records decide
 * which lines go out and where empty separator lines are dropped or added. The output is joined
 * only at the very end from pointers to the converted lines, so a refused input leaves the output
 * string empty. Errors that the caller's Diagnostics already holds count too and make the
 * conversion fail.
 */
#include "convert.h"

#include "datafile.h"
#include "textfile.h"

#include <map>
#include <vector>

namespace ktdtool {

namespace {

// A character that does not come back as itself after the trip through the other
// encoding: reported once, at its first place.
struct Altered {
    int first_line;
    // Starts at 0 when the entry is made and is raised for each occurrence, the first included, so
    // 1 means the character occurs once.
    int times;
    std::string message;
};

// Gives one warning for each distinct character instead of one for each occurrence. The map runs
// in byte order of the characters, not in line order; Diagnostics::print sorts by line later.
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
    // Character starts are noted going forward, because the bytes of a UTF-8 line do not give
    // character counts directly. With 10 characters before pos, starts[10 - 8] is the third one
    // and the last 8 are quoted; with 8 or fewer the quote begins at the start of the line.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < pos;) {
        starts.push_back(i);
        const std::size_t len = utf8_char_length(line, i);
        // A byte that begins no valid character counts as one, so the loop moves on even over bad
        // input.
        i += len == 0 ? 1 : len;
    }
    const std::size_t start = starts.size() > 8 ? starts[starts.size() - 8] : 0;
    return "after '" + std::string(line.substr(start, pos - start)) + "'";
}

// Walks the record structure shared by both directions: `header` lines, then up to 300
// records, each `separator` lines (the source's empty line: 1, the data file: 0) and
// four lines, then whatever follows. `emit(i)` copies line i; `emit_separator()` writes
// the empty line decode adds. `check_separator(i)` and `check_line(i, record, k)` may
// refuse a line (encode); they return false to stop. The result is the count of
// complete records, or -1 when a check refused.
template <class Emit, class EmitSep, class CheckSep, class CheckLine>
int walk_records(int header, int count, int separator, Emit emit, EmitSep emit_separator, CheckSep check_separator,
                 CheckLine check_line, bool& truncated)
{
    int i = 0;
    // A header as large as count copies the whole file here and leaves no records; both callers
    // use this when the header list is cut short.
    for (; i < header && i < count; ++i)
        emit(i);
    int complete = 0;
    truncated = false;
    // The bound on r matters as much as the one on i: lines after the last allowed record are not
    // taken as records but fall through to the plain copy at the end, without any check.
    for (int r = 0; r < limits::questions && i < count; ++r) {
        if (separator == 1) {
            // The source's empty line is checked and stepped over but not emitted, since the data
            // file has no such line.
            if (!check_separator(i, r + 1))
                return -1;
            ++i;
        } else {
            // The loop condition has already found a line at i, so no separator is written after a
            // file that ends exactly with a record.
            emit_separator();
        }
        int k = 0;
        // k and i advance together, and k shows afterwards whether the record was cut off. With
        // only 2 lines left, both are emitted, k stops at 2, and the record is not counted as
        // complete.
        for (; k < limits::record_lines && i < count; ++k, ++i) {
            if (!check_line(i, r + 1, k + 1))
                return -1;
            emit(i);
        }
        if (k < limits::record_lines) {
            truncated = true;
            return complete;
        }
        ++complete;
    }
    for (; i < count; ++i)
        emit(i);
    return complete;
}

}  // namespace

// Returns false with the reasons in diag. The character pass goes over every line before giving
// up, so one run reports all the bad characters it can; a fault in the record structure stops at
// the first one.
bool encode_source(std::string_view source, std::string& out, Cp932& cp, Diagnostics& diag)
{
    out.clear();
    std::string_view s = source;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") {
        s.remove_prefix(3);
        diag.warning(1, "the source starts with a byte order mark, which is left out");
    }

    // Lines at LF; a CR before the LF (a source saved with CR LF ends) is accepted.
    std::vector<std::string_view> lines;
    int crlf = 0;
    // A line end closes a line and does not open another: "a\nb\n" gives two lines, and so does
    // "a\nb". Whether the last one had an LF is kept apart in final_end.
    for (std::size_t start = 0; start < s.size();) {
        std::size_t end = s.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = s.size();
        std::string_view line = s.substr(start, end - start);
        // Only a CR right before an LF is dropped. One at the end of an unfinished last line stays
        // and is refused below as a control character.
        if (!last && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            ++crlf;
        }
        lines.push_back(line);
        start = end + 1;
    }
    const bool final_end = !s.empty() && s.back() == '\n';
    if (crlf > 0)
        diag.warning(0, "the source has CR LF line ends (" + count_of(crlf, "line", "lines") +
                            "); they are accepted, but the source is meant to have LF line ends");

    // Has its full size from the start and is never resized, because result later holds pointers
    // into it.
    std::vector<std::string> converted(lines.size());
    std::map<std::string, Altered> altered;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const int number = static_cast<int>(n) + 1;
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t len = utf8_char_length(line, i);
            if (len == 0) {
                diag.error(number, "the byte " + hex_bytes(line.substr(i, 1)) + ' ' + utf8_context(line, i) +
                                       " is not UTF-8 text; the source must be saved as UTF-8");
                // After a bad byte the character boundaries in the rest of this line are
                // uncertain, so the scan goes on with the next line. The other two errors below
                // know the character's length and carry on within the line.
                break;
            }
            const std::string_view ch = line.substr(i, len);
            const char32_t code = utf8_code_point(ch);
            // Control characters are valid one-byte UTF-8, so utf8_char_length lets them through
            // and they have to be caught before encode_char. Tab is the one allowed below 0x20.
            if ((code < 0x20 && code != '\t') || code == 0x7F) {
                diag.error(number, "the control character " + code_point_name(code) + ' ' + utf8_context(line, i) +
                                       " does not belong in a question file");
            } else if (auto bytes = cp.encode_char(ch)) {
                converted[n] += *bytes;
                const auto back = cp.decode_char(*bytes);
                // Reading the new bytes back shows characters whose code stands for a different
                // one in the other direction. They are still written, with a warning only.
                if (!back || *back != ch) {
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
    }
    report_altered(altered, diag);
    if (diag.errors() > 0)
        return false;

    const int count = static_cast<int>(lines.size());
    // The header is looked for in the UTF-8 lines, not in the converted ones. Both have the same
    // indexes, so h.lines serves for converted as well.
    const HeaderLayout h = find_header_layout([&](int i) { return lines[static_cast<std::size_t>(i)]; }, count);
    if (h.status == HeaderLayout::Bad) {
        diag.error(h.bad_line, h.problem);
        return false;
    }
    if (h.status == HeaderLayout::Short)
        diag.warning(count, "the source ends inside its list of eras and regions; it has no question records");

    std::vector<const std::string*> result;
    bool truncated = false;
    const int complete = walk_records(
        h.status == HeaderLayout::Ok ? h.lines : count, count, 1,
        [&](int i) { result.push_back(&converted[static_cast<std::size_t>(i)]); }, [] {},
        [&](int i, int record) {
            if (lines[static_cast<std::size_t>(i)].empty())
                return true;
            diag.error(i + 1, "record " + std::to_string(record) +
                                  " must begin with one empty line, but this line holds '" +
                                  std::string(lines[static_cast<std::size_t>(i)]) +
                                  "' (each record is an empty line and then exactly four lines; is a line missing "
                                  "or one too many above?)");
            return false;
        },
        [&](int i, int record, int k) {
            if (!lines[static_cast<std::size_t>(i)].empty())
                return true;
            diag.error(i + 1, "this empty line is line " + std::to_string(k) + " of record " + std::to_string(record) +
                                  "; each record is one empty line and then exactly four lines of text (is there an "
                                  "empty line too many, or a line missing above?)");
            return false;
        },
        truncated);
    if (complete < 0)
        return false;
    // Skipped for a short header, which has had its own warning above.
    if (h.status == HeaderLayout::Ok && complete < limits::questions)
        diag.warning(count, "the source ends at line " + std::to_string(count) + " after " +
                                count_of(complete, "complete record", "complete records") +
                                "; a question data file needs 300 ('ktd-data check' reports what is missing)");

    // The last line gets a line end only if the source had one: "a\nb" becomes "a\r\nb" with
    // nothing after b.
    for (std::size_t i = 0; i < result.size(); ++i) {
        out += *result[i];
        if (i + 1 < result.size() || final_end)
            out += "\r\n";
    }
    return true;
}

// The reverse of encode_source, with the same handling of errors: false means diag says why and
// out is empty.
bool decode_data(std::string_view data, std::string& out, Cp932& cp, Diagnostics& diag)
{
    out.clear();
    const std::vector<TextLine> lines = split_lines(data);
    const int count = static_cast<int>(lines.size());

    int bare = 0, first_bare = 0;
    for (int i = 0; i < count; ++i) {
        const LineEnd end = lines[static_cast<std::size_t>(i)].end;
        // bare is raised only for a lone LF or CR, so the test for 0 holds just once and
        // first_bare keeps the line of the first. A last line with no end at all is not counted.
        if ((end == LineEnd::Lf || end == LineEnd::Cr) && bare++ == 0)
            first_bare = i + 1;
    }
    if (bare > 0)
        diag.warning(first_bare, count_of(bare, "line ends", "lines end") +
                                     " with a bare LF or CR instead of CR LF; the source gets LF line ends, and "
                                     "'ktd-data encode' writes CR LF");

    std::vector<std::string> converted(lines.size());
    std::map<std::string, Altered> altered;
    for (int n = 0; n < count; ++n) {
        const std::string_view line = lines[static_cast<std::size_t>(n)].text;
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t len = sjis_char_length(line, i);
            if (len == 0) {
                diag.error(n + 1, "the byte " + hex_bytes(line.substr(i, 1)) + " after '" +
                                      cp.display(line.substr(0, i)) +
                                      "' is not part of a Shift-JIS character; the file cannot be converted");
                break;
            }
            const std::string_view ch = line.substr(i, len);
            if (auto text = cp.decode_char(ch)) {
                converted[static_cast<std::size_t>(n)] += *text;
                const auto back = cp.encode_char(*text);
                // CP932 holds some characters under more than one code. Such a code decodes well
                // but encodes to the usual one, so the bytes would differ after a round trip, and
                // the user is told.
                if (!back || *back != ch) {
                    auto [it, fresh] = altered.try_emplace(std::string(ch), Altered{n + 1, 0, {}});
                    if (fresh)
                        it->second.message = "the character '" + *text + "' is stored with the code " + hex_bytes(ch) +
                                             "; 'ktd-data encode' writes it back with its usual code " +
                                             (back ? hex_bytes(*back) : std::string("(none)"));
                    ++it->second.times;
                }
            } else {
                diag.error(n + 1, "the code " + hex_bytes(ch) + " after '" + cp.display(line.substr(0, i)) +
                                      "' is not a character of Shift-JIS (CP932); the file cannot be converted");
            }
            i += len;
        }
    }
    report_altered(altered, diag);
    if (diag.errors() > 0)
        return false;

    // Works on the lines as stored, in Shift-JIS, whereas encode_source gives the same function
    // UTF-8 lines.
    const HeaderLayout h =
        find_header_layout([&](int i) { return std::string_view(lines[static_cast<std::size_t>(i)].text); }, count);
    if (h.status == HeaderLayout::Bad) {
        diag.error(h.bad_line, h.problem + "; the records cannot be found");
        return false;
    }
    if (h.status == HeaderLayout::Short)
        diag.warning(count, "the file ends inside its list of eras and regions; it has no question records");

    std::vector<const std::string*> result;
    // Result keeps a pointer to this for each added separator, so it has to outlive the walk.
    static const std::string empty;
    bool truncated = false;
    // Both checks accept everything, so the walk cannot return -1 here and complete needs no test
    // for it.
    const int complete = walk_records(
        h.status == HeaderLayout::Ok ? h.lines : count, count, 0,
        [&](int i) { result.push_back(&converted[static_cast<std::size_t>(i)]); },
        [&] { result.push_back(&empty); }, [](int, int) { return true; }, [](int, int, int) { return true; },
        truncated);
    if (h.status == HeaderLayout::Ok && complete < limits::questions)
        diag.warning(count, "the file ends at line " + std::to_string(count) + " after " +
                                count_of(complete, "complete record", "complete records") +
                                "; a question data file needs 300 ('ktd-data check' reports what is missing)");

    // Keeps an unfinished last line unfinished in the source, so that encoding it again gives the
    // same ending.
    const bool final_end = count > 0 && lines.back().end != LineEnd::None;
    for (std::size_t i = 0; i < result.size(); ++i) {
        out += *result[i];
        if (i + 1 < result.size() || final_end)
            out += '\n';
    }
    return true;
}

}  // namespace ktdtool
