// Replacing a file so that an interrupted write never leaves it damaged or empty: the
// contents go to a new temporary file in the same folder, are flushed to the disk, and
// the temporary file is then renamed over the old one.
#pragma once

#include <string_view>

namespace atomic_file {

// False when the file could not be written (the old file, if any, is left as it was).
bool write(const char* path, std::string_view contents);

} // namespace atomic_file
