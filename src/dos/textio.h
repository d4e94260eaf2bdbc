// Opening and saving the program's files; formats/ reads what is opened.
//
// A file is opened and saved under the name dos_resolve gives (dos/dos.h), so names
// match without regard to case as they did under DOS.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// Reads a file of the program whole: its files are a few kilobytes. A folder is not a
// file: it does not open, as it never did under DOS.
bool read(const char* path, std::string& bytes);

// Replaces a file of the program through the one writer (dos/atomic_file.h). A failed
// save is reported on standard error with the file and the reason; false then.
bool save(const char* path, std::string_view contents);

} // namespace textio
