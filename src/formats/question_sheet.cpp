/*
 * Turns the text of a CSV or TSV sheet into question data, lays that data out as UTF-8 source
 * lines that remember their cells, and writes question data back as a sheet. Reading finds the
 * delimiter, splits the text into numbered rows, then takes the rows in sheet order: titles and
 * lists first, the header row, then questions. The lists must come before the header because era
 * and region names are looked up as each question is read. Problems go into the caller's vector
 * and reading mostly carries on to find more, so the result is only meaningful when that vector
 * stays empty.
 */
#include "formats/question_sheet.h"

#include <algorithm>

namespace formats {

namespace {

// The sheet's own words are UTF-8, as the sheet is.
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

} // namespace

// The position of a name fixes the meaning of its column: read_question takes columns by number
// and the texts start at column 4. The strings are built at program start, so the static
// initializers of other files must not rely on them.
const std::array<std::string, kSheetColumns> kSheetHeader = {
    utf8(u8"時代"), utf8(u8"地域"), utf8(u8"重要度"), utf8(u8"年"), utf8(u8"出来事"), utf8(u8"問題文"),
    utf8(u8"答え"), utf8(u8"誤答1"), utf8(u8"誤答2"), utf8(u8"誤答3"), utf8(u8"誤答4")};
// The index is the importance number that is stored in SheetQuestion and written to the source, so
// the order matters.
const std::array<std::string, 2> kImportanceNames = {utf8(u8"基本"), utf8(u8"発展")};

namespace {

// The index is the same as in QuestionSheet::titles and title_rows.
const std::string kTitleKeys[2] = {utf8(u8"題名"), utf8(u8"副題")};
const std::string kEraKey = utf8(u8"時代一覧");
const std::string kRegionKey = utf8(u8"地域一覧");
constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Cell {
    std::string text;
    int column = 0;
    bool line_break = false;   // a quoted cell that holds a line break
};

// The number counts the rows of the sheet, not the lines of the text: a line break inside a quoted
// cell does not raise it, and skipped empty rows still count.
struct Row {
    int number = 0;
    std::vector<Cell> cells;   // without the empty cells at its end

    const std::string& at(int column) const
    {
        static const std::string none;
        // Columns count from 1, so 0 must not be passed. Cells dropped from the end of the row
        // read as empty, and the static string lets a reference be returned for them.
        return column <= static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column - 1)].text : none;
    }
};

// The delimiter is the first comma, semicolon or tab of the first row outside quotes:
// the first cell is a key, which holds none of them.
char find_delimiter(std::string_view s)
{
    // A doubled quote flips this twice and so needs no case of its own.
    bool quoted = false;
    for (char c : s) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && (c == ',' || c == ';' || c == '\t'))
            return c;
    }
    return ',';
}

// Splits the text into rows of cells as RFC 4180 has it, with the line ends spreadsheets
// write (CR LF, LF, CR). A quote inside an unquoted cell is taken as it stands.
std::vector<Row> split_rows(std::string_view s, char delim, std::vector<SheetProblem>& problems)
{
    std::vector<Row> rows;
    Row row{1, {}};
    std::size_t i = 0;
    auto end_row = [&] {
        // A quoted empty cell ("") goes as well, since only the text counts here.
        while (!row.cells.empty() && row.cells.back().text.empty() && !row.cells.back().line_break)
            row.cells.pop_back();
        // Only rows with cells are kept, but the number goes up either way: with row 2 empty, the
        // rows kept are 1 and 3, as the spreadsheet shows them.
        if (!row.cells.empty())
            rows.push_back(std::move(row));
        row = Row{row.number + 1, {}};
    };
    while (i < s.size()) {
        Cell cell;
        cell.column = static_cast<int>(row.cells.size()) + 1;
        if (s[i] == '"') {
            const SheetCell opened{row.number, cell.column};
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == '"') {
                    // A doubled quote stands for one quote and does not close the cell: "a""b" in
                    // the sheet gives a"b.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        cell.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (s[i] == '\r' || s[i] == '\n') {
                    // Each kind of line end becomes one LF in the text, and CR LF counts as one
                    // break. The flag lets the reader report the cell later.
                    cell.line_break = true;
                    cell.text += '\n';
                    i += s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
                    continue;
                }
                cell.text += s[i++];
            }
            if (!closed) {
                // An open quote has swallowed the rest of the sheet, so no later row can be told
                // apart and splitting stops.
                problems.push_back({opened, "the quote that opens this cell is never closed"});
                return rows;
            }
            if (i < s.size() && s[i] != delim && s[i] != '\r' && s[i] != '\n') {
                problems.push_back({opened, "there is text after the closing quote of this cell; a quote inside a "
                                            "quoted cell is written twice (\"\")"});
                // Skipping to the end of the cell keeps the following cells in their columns, so
                // that further problems are told at the right places.
                while (i < s.size() && s[i] != delim && s[i] != '\r' && s[i] != '\n')
                    ++i;
            }
        } else {
            while (i < s.size() && s[i] != delim && s[i] != '\r' && s[i] != '\n')
                cell.text += s[i++];
        }
        row.cells.push_back(std::move(cell));
        if (i == s.size())
            break;
        if (s[i] == delim) {
            ++i;
            if (i == s.size())
                row.cells.push_back(Cell{{}, static_cast<int>(row.cells.size()) + 1, false});
            continue;
        }
        i += s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
        end_row();
    }
    // Closes a last row that has no line end. After a final line end the row is empty and is
    // dropped.
    end_row();
    return rows;
}

// Takes off half-width blanks only; tabs and full-width blanks stay. The result is a view into the
// cell, so the row must outlive it.
std::string_view trimmed(std::string_view t)
{
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return t;
}

// Joined with commas whatever delimiter the sheet has, as it is only shown in messages.
std::string header_text()
{
    std::string h;
    for (const std::string& name : kSheetHeader)
        h += (h.empty() ? "" : ",") + name;
    return h;
}

std::string quoted(std::string_view t) { return std::string(1, '\'').append(t).append(1, '\''); }

class SheetReader {
public:
    explicit SheetReader(std::vector<SheetProblem>& problems) : problems_(problems) {}

    QuestionSheet read(std::string_view bytes);

private:
    void problem(const Row& r, int column, std::string message)
    {
        problems_.push_back({{r.number, column}, std::move(message)});
    }
    bool no_line_break(const Row& r, const Cell& c)
    {
        // A text with a line break would become two lines of the source, and every line after it
        // would no longer match its SheetLine.
        if (c.line_break)
            problem(r, c.column, "this cell holds a line break; each text of a question is one line");
        return !c.line_break;
    }
    void read_list(const Row& r, std::vector<std::string>& names);
    bool read_header(const Row& r);
    void read_question(const Row& r, QuestionSheet& sheet, int eras_row, int regions_row);
    int find_name(const Row& r, int column, const std::vector<std::string>& names, const char* what, int list_row);

    std::vector<SheetProblem>& problems_;
};

void SheetReader::read_list(const Row& r, std::vector<std::string>& names)
{
    // Cell 0 is the key of the row. Empty cells at the end are already gone, so a cell with no
    // text here has a filled one to its right.
    for (std::size_t k = 1; k < r.cells.size(); ++k) {
        const Cell& c = r.cells[k];
        no_line_break(r, c);
        const std::string_view name = trimmed(c.text);
        if (name.empty())
            problem(r, c.column, "this cell of the list is empty; the names stand side by side from column B on");
        // Added even when it was reported, so that in a single list row the index stays the column
        // minus 2: column D is index 2, as source_of_sheet assumes.
        names.emplace_back(name);
    }
}

// Tells every wrong column, not just the first. Questions are still read by position afterwards,
// whatever the header holds.
bool SheetReader::read_header(const Row& r)
{
    bool ok = true;
    for (int k = 1; k <= kSheetColumns; ++k) {
        const std::string_view have = trimmed(r.at(k));
        if (have != kSheetHeader[static_cast<std::size_t>(k - 1)]) {
            problem(r, k, "the header row should name column " + column_name(k) + ' ' +
                              kSheetHeader[static_cast<std::size_t>(k - 1)] + ", but this cell holds " + quoted(have));
            ok = false;
        }
    }
    for (std::size_t k = kSheetColumns; k < r.cells.size(); ++k) {
        problem(r, r.cells[k].column, "the header row has " + std::to_string(kSheetColumns) +
                                          " columns (A to K), but this cell holds " + quoted(r.cells[k].text));
        ok = false;
    }
    return ok;
}

int SheetReader::find_name(const Row& r, int column, const std::vector<std::string>& names, const char* what,
                           int list_row)
{
    const std::string_view name = trimmed(r.at(column));
    // The match is exact after trimming. When a name stands twice in the list, the first one is
    // taken.
    const auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end())
        return static_cast<int>(it - names.begin());
    problem(r, column, std::string("there is no ") + what + " named " + quoted(name) + " in the list of row " +
                           std::to_string(list_row));
    // Index 0 only fills the field; the problem just recorded marks the sheet as unusable.
    return 0;
}

void SheetReader::read_question(const Row& r, QuestionSheet& sheet, int eras_row, int regions_row)
{
    for (const Cell& c : r.cells)
        no_line_break(r, c);
    for (std::size_t k = kSheetColumns; k < r.cells.size(); ++k)
        problem(r, r.cells[k].column, "a question has " + std::to_string(kSheetColumns) +
                                          " columns (A to K), but this cell holds " + quoted(r.cells[k].text));
    SheetQuestion q;
    q.row = r.number;
    // Each of the 11 columns must be filled. Cells missing from a short row read as empty and are
    // reported here too.
    for (int k = 1; k <= kSheetColumns; ++k)
        if (trimmed(r.at(k)).empty())
            problem(r, k, "the " + kSheetHeader[static_cast<std::size_t>(k - 1)] + " of this question is empty");
    // An empty name was reported just above, so the lookup is skipped to avoid a second message
    // for the same cell.
    if (!trimmed(r.at(1)).empty())
        q.era = find_name(r, 1, sheet.eras, "era", eras_row);
    if (!trimmed(r.at(2)).empty())
        q.region = find_name(r, 2, sheet.regions, "region", regions_row);
    const std::string_view importance = trimmed(r.at(3));
    // An empty or unknown importance leaves the field at 0.
    if (importance == kImportanceNames[1])
        q.importance = 1;
    else if (!importance.empty() && importance != kImportanceNames[0])
        problem(r, 3, "the importance is " + quoted(importance) + "; write " + kImportanceNames[0] + " or " +
                          kImportanceNames[1]);
    for (int k = 4; k <= kSheetColumns; ++k) {
        const std::string_view text = trimmed(r.at(k));
        // The source puts several texts on one line with a blank between them, so a blank inside a
        // text would make one word too many.
        if (text.find_first_of(" \t") != std::string_view::npos)
            problem(r, k, quoted(text) + " holds a half-width blank or a tab, which would split it in two; write a "
                                         "full-width blank (" + utf8(u8"　") + ") or none");
        // Columns 4 to 11 fill texts 0 to 7.
        q.texts[static_cast<std::size_t>(k - 4)] = std::string(text);
    }
    sheet.questions.push_back(std::move(q));
}

QuestionSheet SheetReader::read(std::string_view bytes)
{
    QuestionSheet sheet;
    if (bytes.substr(0, kBom.size()) == kBom)
        bytes.remove_prefix(kBom.size());
    const std::vector<Row> rows = split_rows(bytes, find_delimiter(bytes), problems_);
    // Only the splitting can have added problems so far, and after a quote error the cells cannot
    // be relied on. The whole vector is tested, so a caller must hand it in empty.
    if (!problems_.empty())
        return sheet;

    // References into the result: the rows found here are used for messages now and by
    // source_of_sheet later.
    int& eras_row = sheet.eras_row;
    int& regions_row = sheet.regions_row;
    int header_row = 0;
    for (const Row& r : rows) {
        const std::string_view key = trimmed(r.at(1));
        // After the header row every row is a question, even one whose first cell is a key such as
        // that of a list.
        if (header_row > 0) {
            read_question(r, sheet, eras_row, regions_row);
            continue;
        }
        if (key == kTitleKeys[0] || key == kTitleKeys[1]) {
            const int t = key == kTitleKeys[0] ? 0 : 1;
            int& at = sheet.title_rows[static_cast<std::size_t>(t)];
            if (at > 0)
                problem(r, 1, "a second " + std::string(key) + " row");
            // A second title row is reported, then replaces the row and the title of the first. A
            // second list row adds its names to those already read.
            at = r.number;
            for (std::size_t k = 1; k < r.cells.size(); ++k)
                no_line_break(r, r.cells[k]);
            // More than one cell usually comes from a delimiter typed into an unquoted title. Only
            // the first extra cell is told.
            if (r.cells.size() > 2)
                problem(r, r.cells[2].column, "the " + std::string(key) + " is one cell (column B), but this cell holds " +
                                                  quoted(r.cells[2].text) + "; quote a text that holds a delimiter");
            // Taken without trimming, so blanks around a title reach the source. A missing title
            // row is no problem here; it leaves an empty title and row 0.
            sheet.titles[static_cast<std::size_t>(t)] = r.at(2);
        } else if (key == kEraKey || key == kRegionKey) {
            int& at = key == kEraKey ? eras_row : regions_row;
            if (at > 0)
                problem(r, 1, "a second " + std::string(key) + " row");
            at = r.number;
            read_list(r, key == kEraKey ? sheet.eras : sheet.regions);
        } else if (key == kSheetHeader[0]) {
            header_row = r.number;
            read_header(r);
            // Row 0 means that no list row has been seen, as rows count from 1.
            if (eras_row == 0)
                problem(r, 0, "the row " + kEraKey + " with the names of the eras must come before the header row");
            if (regions_row == 0)
                problem(r, 0, "the row " + kRegionKey +
                                  " with the names of the regions must come before the header row");
        } else {
            problem(r, 1, "before the header row (" + header_text() + ") a row starts with " + kTitleKeys[0] + ", " +
                              kTitleKeys[1] + ", " + kEraKey + " or " + kRegionKey + ", but this one with " + quoted(key));
        }
    }
    // Told at the last filled row, or at row 1 for a sheet with no filled rows.
    if (header_row == 0)
        problems_.push_back({{rows.empty() ? 1 : rows.back().number, 0},
                             "the sheet has no header row (" + header_text() + ")"});
    return sheet;
}

void put_csv_cell(std::string& out, std::string_view text, char delim)
{
    // Only the delimiter in use forces quotes, so a comma in a tab-separated sheet stays bare. A
    // text such as say "a" is written as "say ""a""".
    const bool quote = text.find_first_of(std::string("\"\r\n") + delim) != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

std::string column_name(int column)
{
    std::string name;
    // The letters run from 1 to 26 with no zero, hence the minus 1 before each step: 28 gives B,
    // then 1 is left and gives A, so "AB"; 26 gives "Z". A column of 0 gives an empty name.
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

QuestionSheet read_question_sheet(std::string_view bytes, std::vector<SheetProblem>& problems)
{
    return SheetReader(problems).read(bytes);
}

SheetSource source_of_sheet(const QuestionSheet& sheet)
{
    SheetSource src;
    // Adds one line of text and one entry together, which keeps line n at lines[n - 1]. This holds
    // only while no text contains a line break.
    auto line = [&](std::string text, SheetLine where) {
        src.text += text;
        src.text += '\n';
        src.lines.push_back(std::move(where));
    };
    for (std::size_t t = 0; t < 2; ++t)
        line(sheet.titles[t], {sheet.title_rows[t], {{2, sheet.titles[t]}}});
    auto list = [&](const std::vector<std::string>& names, int row) {
        // The count is worked out from the list and stands in no cell, so its line carries just
        // the row.
        line(std::to_string(names.size()), {row, {}});
        for (std::size_t k = 0; k < names.size(); ++k)
            line(names[k], {row, {{static_cast<int>(k) + 2, names[k]}}});
    };
    list(sheet.eras, sheet.eras_row);
    list(sheet.regions, sheet.regions_row);
    for (const SheetQuestion& q : sheet.questions) {
        const auto& t = q.texts;
        auto cells = [&](int first, int count) {
            SheetLine l{q.row, {}};
            // Columns 1 to 3 get an empty text, because the source holds numbers there while the
            // sheet holds names.
            for (int k = first; k < first + count; ++k)
                l.cells.emplace_back(k, k >= 4 ? t[static_cast<std::size_t>(k - 4)] : std::string());
            return l;
        };
        line("", {q.row, {}});
        line(std::to_string(q.era) + ' ' + std::to_string(q.region) + ' ' + std::to_string(q.importance), cells(1, 3));
        line(t[0] + ' ' + t[1], cells(4, 2));
        line(t[2] + ' ' + t[3], cells(6, 2));
        line(t[4] + ' ' + t[5] + ' ' + t[6] + ' ' + t[7], cells(8, 4));
    }
    return src;
}

std::string write_question_sheet(const QuestionSheet& sheet, char delimiter)
{
    std::string out(kBom);
    auto row = [&](const std::vector<std::string_view>& cells) {
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k > 0)
                out += delimiter;
            put_csv_cell(out, cells[k], delimiter);
        }
        out += "\r\n";
    };
    row({kTitleKeys[0], sheet.titles[0]});
    row({kTitleKeys[1], sheet.titles[1]});
    auto list = [&](const std::string& key, const std::vector<std::string>& names) {
        // The cells are views of strings owned by the sheet and the constants, which outlive the
        // call to row.
        std::vector<std::string_view> cells{key};
        cells.insert(cells.end(), names.begin(), names.end());
        row(cells);
    };
    list(kEraKey, sheet.eras);
    list(kRegionKey, sheet.regions);
    row({kSheetHeader.begin(), kSheetHeader.end()});
    for (const SheetQuestion& q : sheet.questions) {
        // An index outside its list makes at() throw instead of reading past the end.
        std::vector<std::string_view> cells{sheet.eras.at(static_cast<std::size_t>(q.era)),
                                            sheet.regions.at(static_cast<std::size_t>(q.region)),
                                            kImportanceNames.at(static_cast<std::size_t>(q.importance))};
        cells.insert(cells.end(), q.texts.begin(), q.texts.end());
        row(cells);
    }
    return out;
}

} // namespace formats
