// The host's files by their paths, over POSIX: whole-file reads, what a path names,
// folders made and listed, and paths put together and taken apart as strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hostfs {

// Reads a whole file of at most `limit` bytes. False when it cannot be opened or read,
// is a folder, or is longer; `error` (when given) then says which file and why, as
// "PATH: reason".
bool read(const std::string& path, std::string& data, std::string* error = nullptr,
          std::size_t limit = static_cast<std::size_t>(-1));

// Writes a scratch file that nothing keeps, replacing any of that name; false when it
// cannot be written whole. The program's own files go through atomic_file::write.
bool write(const std::string& path, std::string_view data);

enum class Kind { none, file, folder, other };
// What `path` names; a symbolic link is followed unless `follow` is false.
Kind kind(const std::string& path, bool follow = true);
inline bool is_file(const std::string& path) { return kind(path) == Kind::file; }
inline bool is_folder(const std::string& path) { return kind(path) == Kind::folder; }

// Makes the folder and the missing ones above it. Returns why it could not (the
// system's words), empty on success, also when it was there already.
std::string make_folders(const std::string& path);

// The names in a folder, in directory order, without "." and "..". False when it cannot
// be read.
bool list(const std::string& folder, std::vector<std::string>& names);

// `a`/`b`; `b` alone when `a` is empty.
std::string join(std::string_view a, std::string_view b);
// The last part of a path ("a/b.c" -> "b.c"), "" after a final '/'.
std::string file_name(std::string_view path);
// The path without its last part and the slash before it ("a/b" -> "a", "/a" -> "/",
// "a" -> "").
std::string parent(std::string_view path);
// The path tidied: no current-folder parts, no doubled slashes, and each step up taken back
// with the folder before it.
std::string normal(std::string_view path);

} // namespace hostfs
