// The one writer of the program's and the tools' files: a save never leaves a file empty,
// cut short or damaged, however it is interrupted.
//
//   - The contents go to a new temporary file beside the target, "NAME.tmpPID-N" (a name
//     that ends in neither ".rec" nor ".sys", so no search of the program ever meets it),
//     are flushed to the disk, and the temporary file is renamed over the target.
//   - The new file gets the old one's group, permission bits, extended attributes and
//     ACL, and its owner where the system lets us set it; a file of someone else's
//     becomes the saver's, as any saved file would. Where the group, an attribute or
//     the ACL cannot be given, the file is written in place instead.
//   - Where the folder allows no new file, the rename is refused, or the file has more
//     than one link, the file is written in place: the new bytes over the old without
//     truncating first, flushed, then cut to their length. An interrupted write leaves
//     the new contents followed by old ones, never fewer bytes than the new contents.
//   - A file the user may not write is never replaced: the save fails, as a plain
//     create-or-truncate would. A folder is never replaced, and a symbolic link is
//     replaced by a file, never written through.
//
// Nothing is printed here; the caller reports a failure with the message given back.
#pragma once

#include <string>
#include <string_view>

namespace atomic_file {

// False when the file could not be written; `error` (when given) then says which file
// and why, as "PATH: reason". A failed save leaves the old contents readable.
bool write(const char* path, std::string_view contents, std::string* error = nullptr);

// Removes from `folder` ("" for the current one) the temporary files that saves cut short
// left behind: the regular files "NAME.tmpPID-N" whose program PID no longer runs. Meant
// for the start of a program, before it saves anything itself: a file of its own PID is
// then a leftover of an earlier program of that number. `only` (when not empty) limits it
// to the temporary files of that one NAME. Returns how many were removed.
int remove_stale_temps(const std::string& folder, std::string_view only = {});

// Called after every save attempt with the path as given to write(), its outcome and,
// for a failure, the reason (the message write() gives back without its path; else ""),
// from the thread that saved.
// The hosts use it to flush the browser's storage after each save and to show a failed
// save to the user. One listener at a time; nullptr removes it.
using Listener = void (*)(const char* path, bool ok, const char* why);
void set_listener(Listener listener);

} // namespace atomic_file
