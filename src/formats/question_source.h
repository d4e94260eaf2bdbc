// Between the UTF-8 source of a question file and the Shift-JIS data file.
//
// The source mirrors the data file line for line, with one empty line before each
// record for readability; encode drops exactly those lines and decode puts them back,
// so well-formed files come back byte for byte in both directions.
#pragma once

#include "text/cp932_chars.h"
#include "formats/diagnostics.h"

#include <string>
#include <string_view>

namespace ktdtool {

// UTF-8 with LF line ends -> CP932 with CR LF line ends. False (and `out` unusable)
// when the source has an error; warnings leave the result usable.
bool encode_source(std::string_view source, std::string& out, Cp932& cp, Diagnostics& diag);

// CP932 with CR LF line ends -> UTF-8 with LF line ends.
bool decode_data(std::string_view data, std::string& out, Cp932& cp, Diagnostics& diag);

}  // namespace ktdtool
