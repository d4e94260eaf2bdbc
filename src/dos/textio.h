// Opening and saving the program's files, and formatted reads of them as a formatted
// stream read does them: leading blanks, tabs and line ends are skipped; a failed read
// leaves its target unchanged and fails the stream, so every later read fails too.
//
// A file is opened and saved under the name dos_resolve gives (dos/dos.h), so names
// match without regard to case as they did under DOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <string_view>

namespace textio {

// Opens a file of the program for reading. A folder is not a file: it does not open,
// as it never did under DOS, though the stream library here would open it.
bool open(std::ifstream& in, const char* path);

// Replaces a file of the program through the one writer (dos/atomic_file.h). A failed
// save is reported on standard error with the file and the reason; false then.
bool save(const char* path, std::string_view contents);

// An integer as text/integer.h reads it; a value outside the signed 16-bit range counts
// as unreadable.
bool read_int(std::istream& in, std::int16_t& value);

// A word: the bytes up to the next blank, tab or line end. Stored cut at a character
// boundary to fit `cap` bytes (NUL included); the rest of a long word is consumed.
bool read_word(std::istream& in, char* dst, std::size_t cap);

// A word of any length that is skipped.
bool skip_word(std::istream& in);

// The rest of the current line, without its line end (LF, or CR LF), stored cut at a
// character boundary; the rest of a long line is consumed.
bool read_line(std::istream& in, char* dst, std::size_t cap);

// Discards `n` lines: each time everything up to and including the next line end.
void skip_lines(std::istream& in, int n);

} // namespace textio
