// Bounded whole-file reads and the lines of a text, one at a time. Files are written
// through the program's own writer, dos/atomic_file.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ktdtool {

enum class LineEnd { CrLf, Lf, Cr, None };

struct TextLine {
    std::string_view text;   // without its line end; a view into the text being read
    LineEnd end;
};

// Gives the lines of a text in order, split at CR LF, a bare LF or a bare CR, as a text
// editor shows them. A last line without a line end is given (with LineEnd::None); an
// empty text has no lines.
class LineReader {
public:
    explicit LineReader(std::string_view data) : data_(data) {}
    bool next(TextLine& line);

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// No file this tool reads comes near this size; a larger one (or an endless device) is
// refused before it can take the memory.
inline constexpr std::size_t max_file_size = 1024 * 1024;

// Reads a whole file of at most `limit` bytes; false with a message naming the file (and
// its size when it is too large) when it cannot be read.
bool read_file(const std::string& path, std::string& data, std::string& error, std::size_t limit = max_file_size);

// Whether two names lead to one file: the same device and inode where both exist, else
// the same resolved path.
bool same_file(const std::string& a, const std::string& b);

}  // namespace ktdtool
