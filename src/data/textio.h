// Formatted reads of the program's text files, as a formatted stream read does them:
// leading blanks, tabs and line ends are skipped; a failed read leaves its target
// unchanged and fails the stream, so every later read fails too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>

namespace textio {

// Opens a file of the program for reading. A folder is not a file: it does not open,
// as it never did under DOS, though the stream library here would open it.
bool open(std::ifstream& in, const char* path);

// An integer with base prefixes: a leading 0 means octal, 0x or 0X hexadecimal, else
// decimal; an optional sign. A value outside the signed 16-bit range counts as
// unreadable.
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
