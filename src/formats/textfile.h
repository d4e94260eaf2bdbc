// Bounded whole-file reads. Files are written through the program's own writer,
// dos/atomic_file.h.
#pragma once

#include <cstddef>
#include <string>

namespace ktdtool {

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
