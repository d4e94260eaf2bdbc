/*
 * Turns a question file into the bytes of the program's data file, and a data file back into a
 * spreadsheet. The form is taken from the file extension, and load_questions sends each form down
 * its own path. A sheet is not encoded directly: it is rewritten as source text, encode_source
 * does the work, and its messages are moved from source lines back to sheet cells. For sheets the
 * line number in a diagnostic is therefore a packed row and column, so printing must be given the
 * same form as loading.
 */
#include "formats/question_files.h"

#include "formats/question_source.h"
#include "formats/question_check.h"

#include "formats/question_sheet.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace ktdtool {

namespace {

// A place is row * kColumnRoom + column; columns beyond it are told as its last one.
constexpr int kColumnRoom = 1000;

// Row 12, column 3 becomes 12003, which sheet_cell takes apart again. Without the cap, column 1000
// would come out as column 0 of the next row.
int place_of(const formats::SheetCell& at) { return at.row * kColumnRoom + std::min(at.column, kColumnRoom - 1); }

// The quoted texts of a message ('…'), which name what it is about.
std::vector<std::string_view> quoted_parts(std::string_view message)
{
    // The parts are views into the message, so they are valid only as long as its text is.
    std::vector<std::string_view> parts;
    for (std::size_t open = message.find('\''); open != std::string_view::npos;) {
        const std::size_t close = message.find('\'', open + 1);
        if (close == std::string_view::npos)
            break;
        // An empty pair of quotes is dropped, since an empty text is found in any cell and would
        // score a match.
        if (close > open + 1)
            parts.push_back(message.substr(open + 1, close - open - 1));
        open = message.find('\'', close + 1);
    }
    return parts;
}

// The cell of a source line that a message is about: the one whose text it quotes (whole
// before in part), else the line's first cell.
int cell_of(const formats::SheetLine& line, std::string_view message)
{
    // Column 0 stands for the row as a whole; sheet_place then names no column.
    if (line.cells.empty())
        return place_of({line.row, 0});
    const auto parts = quoted_parts(message);
    int best = line.cells.front().first, score = 0;
    for (const auto& [column, text] : line.cells)
        for (std::string_view p : parts) {
            // An exact match scores 2, a cell that merely contains the quoted text 1. With 'Rome'
            // quoted, a cell "Rome falls" leads until a later cell "Rome" beats it. Only a higher
            // score replaces the best, so the leftmost of equal cells wins.
            const int s = text == p ? 2 : (!text.empty() && text.find(p) != std::string::npos ? 1 : 0);
            if (s > score) {
                score = s;
                best = column;
            }
        }
    return place_of({line.row, best});
}

std::string utf8_of(std::string_view sjis, Cp932& cp)
{
    std::string out;
    for (std::size_t i = 0; i < sjis.size();) {
        // A length of 0 is taken as one byte, or the loop would never move on. What cannot be
        // decoded shows as "?".
        const std::size_t len = std::max<std::size_t>(sjis_char_length(sjis, i), 1);
        out += cp.decode_char(sjis.substr(i, len)).value_or("?");
        i += len;
    }
    return out;
}

std::string lower_extension(std::string_view name)
{
    // The search stops at a slash too, so that a dot in a folder name, as in "v1.csv/questions",
    // is not taken for the start of an extension.
    const std::size_t dot = name.find_last_of("./");
    std::string ext(dot == std::string_view::npos || name[dot] != '.' ? std::string_view() : name.substr(dot));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// Any other extension, or none, means the data file itself.
QuestionForm question_form(std::string_view name)
{
    const std::string ext = lower_extension(name);
    if (ext == ".csv" || ext == ".tsv")
        return QuestionForm::Sheet;
    return ext == ".txt" ? QuestionForm::Source : QuestionForm::Data;
}

char sheet_delimiter(std::string_view name) { return lower_extension(name) == ".tsv" ? '\t' : ','; }

bool load_questions(std::string_view bytes, QuestionForm form, std::string& data, Cp932& cp, Diagnostics& diag)
{
    switch (form) {
    case QuestionForm::Sheet: return encode_sheet(bytes, data, cp, diag);
    case QuestionForm::Source: return encode_source(bytes, data, cp, diag);
    case QuestionForm::Data: break;
    }
    // Read only for its checks; the bytes are passed on unchanged, even when errors were found.
    // The result counts what diag already held, so an earlier error in it also gives false.
    read_question_data(bytes, cp, diag);
    data = bytes;
    return diag.errors() == 0;
}

void print_question_diagnostics(const Diagnostics& diag, std::string& out, const std::string& file,
                                QuestionForm form, std::size_t limit)
{
    if (form == QuestionForm::Sheet)
        diag.print(out, file, limit, [](int place) { return ": " + sheet_place(place); });
    else
        diag.print(out, file, limit);
}

SheetCellAt sheet_cell(int place) { return {place / kColumnRoom, place % kColumnRoom}; }

std::string sheet_place(int place)
{
    const auto [row, column] = sheet_cell(place);
    if (column == 0)
        return "row " + std::to_string(row);
    return "row " + std::to_string(row) + ", column " + formats::column_name(column);
}

bool encode_sheet(std::string_view sheet, std::string& out, Cp932& cp, Diagnostics& diag)
{
    out.clear();
    std::vector<formats::SheetProblem> problems;
    const formats::QuestionSheet read = formats::read_question_sheet(sheet, problems);
    for (const formats::SheetProblem& p : problems)
        diag.error(place_of(p.at), p.message);
    // The reader's problems are all told before stopping, so the user can mend them in one go.
    if (!problems.empty())
        return false;
    // Told in rows here, rather than at the end of a source the user never sees.
    const int questions = static_cast<int>(read.questions.size());
    if (questions != limits::questions) {
        diag.error(0, "the sheet has " + count_of(questions, "question", "questions") +
                          (questions > 0 ? " (rows " + std::to_string(read.questions.front().row) + " to " +
                                               std::to_string(read.questions.back().row) + ")"
                                         : std::string()) +
                          "; there must be exactly " + std::to_string(limits::questions) + ", one per row");
        return false;
    }

    const formats::SheetSource source = formats::source_of_sheet(read);
    // A sheet saved in the spreadsheet's local encoding (Shift-JIS, as Excel's plain CSV
    // is in Japan) would fault in every cell: it is told once.
    for (const formats::SheetLine& line : source.lines)
        for (const auto& [column, text] : line.cells)
            for (std::size_t i = 0; i < text.size();) {
                const std::size_t len = utf8_char_length(text, i);
                if (len == 0) {
                    diag.error(place_of({line.row, column}),
                               "this cell is not UTF-8 text: the sheet must be saved as UTF-8 (in Excel, as \"CSV "
                               "UTF-8\")");
                    return false;
                }
                i += len;
            }
    // These messages carry line numbers of the generated source, so they are kept apart from diag
    // until each has a place in the sheet.
    Diagnostics found;
    const bool ok = encode_source(source.text, out, cp, found);
    const int lines = static_cast<int>(source.lines.size());
    Diagnostics placed;
    for (const Diagnostic& d : found.items()) {
        int place = 0;
        if (d.line > lines)
            place = place_of({source.lines.empty() ? 0 : source.lines.back().row, 0});
        else if (d.line > 0)
            place = cell_of(source.lines[static_cast<std::size_t>(d.line - 1)], d.message);
        if (d.severity == Severity::Error)
            placed.error(place, d.message);
        else
            placed.warning(place, d.message);
    }
    diag.append(placed);
    return ok;
}

bool decode_to_sheet(std::string_view data, std::string& out, char delimiter, Cp932& cp, Diagnostics& diag)
{
    out.clear();
    std::string source;
    // The source text made here is not used further; the call serves for its checks and messages.
    // The fields come from the second reading below.
    if (!decode_data(data, source, cp, diag))
        return false;
    Diagnostics again;   // already told by decode
    const QuestionData q = read_question_data(data, cp, again);

    formats::QuestionSheet sheet;
    for (std::size_t t = 0; t < 2; ++t)
        sheet.titles[t] = utf8_of(q.titles[t], cp);
    bool ok = true;
    auto names = [&](const std::vector<std::string>& from, std::vector<std::string>& to, const char* what) {
        std::set<std::string> seen;
        for (const std::string& n : from) {
            to.push_back(utf8_of(n, cp));
            // Names are compared after decoding, so two with different bytes that decode to the
            // same text also clash. The loop goes on after a clash, so that one run reports the
            // others too.
            if (!seen.insert(to.back()).second) {
                diag.error(0, std::string("the ") + what + " name '" + to.back() +
                                  "' is given twice; a sheet names each " + what + " by its name, so they must differ");
                ok = false;
            }
        }
    };
    names(q.eras, sheet.eras, "era");
    names(q.regions, sheet.regions, "region");
    for (const QuestionRecord& r : q.records) {
        formats::SheetQuestion s;
        s.era = r.era;
        s.region = r.region;
        s.importance = r.importance;
        const std::string_view texts[4] = {r.year, r.event, r.sentence, r.answer};
        for (std::size_t k = 0; k < 4; ++k)
            s.texts[k] = utf8_of(texts[k], cp);
        // The choices follow the four texts: the choice at index 1 goes to slot 5. The size check
        // covers a record with fewer than four choices.
        for (std::size_t k = 0; k < 4 && k < r.choices.size(); ++k)
            s.texts[4 + k] = utf8_of(r.choices[k], cp);
        sheet.questions.push_back(std::move(s));
    }
    // out was cleared at the start and is written only below, so a failed call leaves it empty.
    if (!ok)
        return false;
    out = formats::write_question_sheet(sheet, delimiter);
    return true;
}

}  // namespace ktdtool
