// Question files kept in a spreadsheet (CSV or TSV): encoded through the UTF-8 source,
// so that they get every check a source gets, told at the sheet's rows and columns.
#pragma once

#include "cp932.h"
#include "diagnostics.h"

#include <string>
#include <string_view>

namespace ktdtool {

// Messages about a sheet carry a place that sheet_place() turns into words, in place of
// a line number.
std::string sheet_place(int place);

// A sheet -> a question data file (CP932, CR LF). False with an error.
bool encode_sheet(std::string_view sheet, std::string& out, Cp932& cp, Diagnostics& diag);

// A question data file -> a sheet with `delimiter` between the cells. The data file gets
// the checks of decode; false with an error, or when the sheet could not name each era
// and region apart.
bool decode_to_sheet(std::string_view data, std::string& out, char delimiter, Cp932& cp, Diagnostics& diag);

}  // namespace ktdtool
