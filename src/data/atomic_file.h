// The one writer of the program's and the tools' files: a file is replaced whole, so that
// an interrupted save never leaves it damaged or half written.
//
//   - The contents go to a new temporary file beside the target (a name that ends in
//     neither ".rec" nor ".sys", so no search of the program ever meets it), are flushed
//     to the disk, and the temporary file is renamed over the target.
//   - A replaced file keeps its permission bits, and its owner and group where the
//     system lets us set them; where it does not, the file is written in place instead,
//     so that a shared file never changes hands.
//   - Where the folder allows no new file (or the rename is refused), the file is
//     written in place: created or truncated, as a plain save would.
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
// and why, as "PATH: reason". A failure before the contents were written leaves the old
// file as it was; only an in-place write that breaks off (a full disk) can leave it short.
bool write(const char* path, std::string_view contents, std::string* error = nullptr);

// Called after every save attempt with the path as given to write() and its outcome,
// from the thread that saved. The web host uses it to flush the browser's storage after
// each save. One listener at a time; nullptr removes it.
using Listener = void (*)(const char* path, bool ok);
void set_listener(Listener listener);

} // namespace atomic_file
