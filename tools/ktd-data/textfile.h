// Whole-file reads and splitting into lines with their line ends. Files are written
// through the program's own writer, data/atomic_file.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ktdtool {

enum class LineEnd { CrLf, Lf, Cr, None };

struct TextLine {
    std::string text;   // without its line end
    LineEnd end;
};

// Splits at CR LF, a bare LF or a bare CR, as a text editor shows the lines. A last line
// without a line end is kept (with LineEnd::None); an empty input gives no lines.
std::vector<TextLine> split_lines(std::string_view data);

// Reads a whole file; false with a message naming the file when it cannot be read.
bool read_file(const std::string& path, std::string& data, std::string& error);

}  // namespace ktdtool
