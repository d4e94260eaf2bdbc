// The question data as a spreadsheet saves it: UTF-8 CSV or TSV (comma, semicolon or tab;
// with or without a byte order mark; CR LF, LF or CR line ends; quoted cells with doubled
// quotes and line breaks inside).
//
// The sheet holds the same texts as the UTF-8 source, one row per question:
//
//   題名,<line 1 of the data file>
//   副題,<line 2>
//   時代一覧,<era 0>,<era 1>,...
//   地域一覧,<region 0>,<region 1>,...
//   時代,地域,重要度,年,出来事,問題文,答え,誤答1,誤答2,誤答3,誤答4
//   <era name>,<region name>,基本|発展,<year>,<event>,<sentence>,<answer>,<choice>,...
//
// Eras and regions are named as in their lists; empty rows and empty cells at the end of a
// row (which spreadsheets add) are ignored. Reading the sheet gives the UTF-8 source of
// the question file with, for each of its lines, the cells it was made from, so that every
// check of the source can be told at a row and a column.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

inline constexpr int kSheetColumns = 11;
// The header row's names, column A to K, and the names of the two importances (UTF-8).
extern const std::array<std::string, kSheetColumns> kSheetHeader;
extern const std::array<std::string, 2> kImportanceNames;

// A spot of the sheet: row and column count from 1 (column 0 for the row as a whole).
struct SheetCell {
    int row = 0;
    int column = 0;
};

struct SheetQuestion {
    int row = 0;
    int era = 0, region = 0, importance = 0;
    std::array<std::string, 8> texts;   // year, event, sentence, answer, four wrong choices
};

struct QuestionSheet {
    std::array<std::string, 2> titles;
    std::vector<std::string> eras, regions;
    std::vector<SheetQuestion> questions;
    // Where the title and list rows stand (0 when missing).
    std::array<int, 2> title_rows{};
    int eras_row = 0, regions_row = 0;
};

struct SheetProblem {
    SheetCell at;
    std::string message;
};

// One line of the source made from a sheet, and the cells its text came from (column and
// text, left to right; none for the empty line before a question).
struct SheetLine {
    int row = 0;
    std::vector<std::pair<int, std::string>> cells;
};

struct SheetSource {
    std::string text;               // the UTF-8 source, LF line ends
    std::vector<SheetLine> lines;   // line n of the text is lines[n - 1]
};

// Reads a sheet. Problems of its shape (a quote not closed, a missing header row, an era
// not in the list, a blank inside a cell) are told at their cells; the texts themselves are
// checked as a source is, after source_of_sheet.
QuestionSheet read_question_sheet(std::string_view bytes, std::vector<SheetProblem>& problems);

SheetSource source_of_sheet(const QuestionSheet& sheet);

// The sheet as a spreadsheet opens it: UTF-8 with a byte order mark, CR LF line ends,
// cells quoted where they must be.
std::string write_question_sheet(const QuestionSheet& sheet, char delimiter = ',');

// "A", "B", ..., "Z", "AA".
std::string column_name(int column);

} // namespace formats
