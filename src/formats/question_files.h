// Question files kept in a spreadsheet (CSV or TSV): encoded through the UTF-8 source,
// so that they get every check a source gets, told at the sheet's rows and columns.
#pragma once

#include "text/cp932_chars.h"
#include "formats/diagnostics.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ktdtool {

// How a question file is given, told by its name's ending: a sheet (.csv, .tsv), a UTF-8
// source (.txt) or else a question data file.
enum class QuestionForm { Data, Source, Sheet };
QuestionForm question_form(std::string_view name);
// The delimiter a sheet of this name is written with: a tab for .tsv, else a comma.
char sheet_delimiter(std::string_view name);

// The question data file a question file stands for, with every check of `check`: false
// with an error.
bool load_questions(std::string_view bytes, QuestionForm form, std::string& data, Cp932& cp, Diagnostics& diag);

// Prints the messages of a question file at its lines, or at its rows and columns.
void print_question_diagnostics(const Diagnostics& diag, std::string& out, const std::string& file,
                                QuestionForm form, std::size_t limit = 200);

// Messages about a sheet carry a place that sheet_place() turns into words, in place of
// a line number; sheet_cell() gives its row and column (0 for the row as a whole).
std::string sheet_place(int place);
struct SheetCellAt {
    int row, column;
};
SheetCellAt sheet_cell(int place);

// A sheet -> a question data file (CP932, CR LF). False with an error.
bool encode_sheet(std::string_view sheet, std::string& out, Cp932& cp, Diagnostics& diag);

// A question data file -> a sheet with `delimiter` between the cells. The data file gets
// the checks of decode; false with an error, or when the sheet could not name each era
// and region apart.
bool decode_to_sheet(std::string_view data, std::string& out, char delimiter, Cp932& cp, Diagnostics& diag);

}  // namespace ktdtool
