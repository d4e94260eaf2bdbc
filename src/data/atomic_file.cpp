/*
 * Saves a file through a temporary one beside it, or in place where that cannot be done. save()
 * has make_temp create the file, finish() fill and flush it, then renames it over the target and
 * syncs the folder. Failures travel up as a reason, to which write() adds the path before it tells
 * the listener the outcome.
 */
#include "data/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomic_file {

namespace {

Listener g_listener = nullptr;

std::string reason(int err) { return std::strerror(err); }

bool write_all(int fd, std::string_view data)
{
    // One call may take only part of the data: 3 bytes of 10 leave 7 for the next round. An
    // interrupted call is simply repeated.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes, flushes and closes; false with the reason when any step fails.
bool finish(int fd, std::string_view contents, std::string& why)
{
    bool ok = write_all(fd, contents) && ::fsync(fd) == 0;
    // Read before close(), which may change errno. A close error counts only when the earlier
    // steps succeeded, so the first failure is the one reported.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) why = "cannot write the file: " + reason(err);
    return ok;
}

// The folder part of a path ("." for a bare name), to make the rename durable.
std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/a" the cut below would give an empty name; "/a/b" gives "/a".
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A failure here is not reported, as the new contents already stand under the target's name.
void sync_folder(const std::string& target)
{
    const int dfd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Create or truncate, never through a link.
bool write_in_place(const std::string& target, bool exists, std::string_view contents, std::string& why)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = (exists ? "cannot write the file: " : "cannot create the file: ") + reason(errno);
        return false;
    }
    return finish(fd, contents, why);
}

// A temporary file beside the target that already carries the target's owner and
// permission bits; -1 with `err` set when none can be made.
int make_temp(const std::string& target, const struct stat* old, std::string& temp, int& err)
{
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // A name already taken leads to the next number; another error would meet every name
        // alike, so the search stops.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (!old) return fd;   // a new file: the mode 0666 less the umask, as any new file
    struct stat now {};
    bool ok = ::fstat(fd, &now) == 0;
    // The owner comes before the mode, because a change of owner can clear the set-user-ID and
    // set-group-ID bits.
    if (ok && (now.st_uid != old->st_uid || now.st_gid != old->st_gid))
        ok = ::fchown(fd, old->st_uid, old->st_gid) == 0;
    ok = ok && ::fchmod(fd, old->st_mode & 07777) == 0;
    if (!ok) {
        err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    }
    return fd;
}

bool save(const char* path, std::string_view contents, std::string& why)
{
    if (!path || !*path) {
        why = "no file name";
        return false;
    }
    const std::string target(path);
    struct stat st {};
    // lstat looks at a link itself, so a link does not count as plain and gets no in-place write.
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    const bool plain = !exists || S_ISREG(st.st_mode);   // may be written in place
    if (exists && S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return false;
    }
    // A rename needs leave to write the folder, not the file, so without this test a read-only
    // file would be replaced.
    if (exists && S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0) {
        why = "the file may not be written: " + reason(errno);
        return false;
    }

    std::string temp;
    int err = 0;
    const int fd = make_temp(target, exists && S_ISREG(st.st_mode) ? &st : nullptr, temp, err);
    if (fd < 0) {
        if (plain) return write_in_place(target, exists, contents, why);
        why = "cannot make a file beside it to take its place: " + reason(err);
        return false;
    }
    // No in-place attempt follows: on a full disk it would truncate the old file, which is still
    // whole.
    if (!finish(fd, contents, why)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        if (plain) return write_in_place(target, exists, contents, why);
        why = "cannot replace it: " + reason(err);
        return false;
    }
    sync_folder(target);
    return true;
}

} // namespace

bool write(const char* path, std::string_view contents, std::string* error)
{
    std::string why;
    const bool ok = save(path, contents, why);
    if (!ok && error) *error = std::string(path ? path : "") + ": " + why;
    // The listener hears of failures too, and gets an empty string for a null path.
    if (g_listener) g_listener(path ? path : "", ok);
    return ok;
}

void set_listener(Listener listener) { g_listener = listener; }

} // namespace atomic_file
