#include "dos/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/xattr.h>) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define KTD_HAVE_XATTR 1
#endif

namespace atomic_file {

namespace {

Listener g_listener = nullptr;

std::string reason(int err) { return std::strerror(err); }

bool write_all_at(int fd, std::string_view data)
{
    off_t at = 0;
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// Closes and keeps the first failure's errno.
bool close_keeping(int fd, bool ok, int& err)
{
    if (::close(fd) != 0 && ok) {
        err = errno;
        return false;
    }
    return ok;
}

// The folder part of a path ("." for a bare name), to make the rename durable.
std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void sync_folder(const std::string& target)
{
    const int dfd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Over the old bytes, never through a link: the file is never truncated before the new
// contents are on the disk, and only then cut to their length. A kill part-way leaves the
// new contents followed by the rest of the old file, which no reader of the program
// reaches, since each reads a fixed number of items.
bool write_in_place(const std::string& target, bool exists, std::string_view contents, std::string& why)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = (exists ? "cannot write the file: " : "cannot create the file: ") + reason(errno);
        return false;
    }
    // Room for a longer file is taken first, so that a full disk stops the save before
    // any old byte is overwritten.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) < contents.size()) {
        const int r = ::posix_fallocate(fd, 0, static_cast<off_t>(contents.size()));
        if (r == ENOSPC || r == EDQUOT || r == EFBIG) {
            ::ftruncate(fd, st.st_size);   // gives back what the attempt took
            ::close(fd);
            why = "cannot write the file: " + reason(r);
            return false;
        }
    }
    bool ok = write_all_at(fd, contents) && ::fsync(fd) == 0 &&
              ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && ::fsync(fd) == 0;
    int err = errno;
    ok = close_keeping(fd, ok, err);
    if (!ok) why = "cannot write the file: " + reason(err);
    return ok;
}

#if KTD_HAVE_XATTR
// Every extended attribute of `from` (its ACL among them, as system.posix_acl_access)
// onto the open file `to`; false when one cannot be read or given.
bool copy_xattrs(const std::string& from, int to)
{
    std::vector<char> names;
    for (;;) {
        const ssize_t n = ::llistxattr(from.c_str(), nullptr, 0);
        if (n < 0) return errno == ENOTSUP;   // a file system without them
        if (n == 0) return true;
        names.resize(static_cast<std::size_t>(n));
        const ssize_t got = ::llistxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;   // grew meanwhile: ask again
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t n = 0;
        for (;;) {
            n = ::lgetxattr(from.c_str(), name, nullptr, 0);
            if (n < 0) return false;
            value.resize(static_cast<std::size_t>(n));
            n = ::lgetxattr(from.c_str(), name, value.data(), value.size());
            if (n >= 0) break;
            if (errno != ERANGE) return false;
        }
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(n), 0) == 0) continue;
        // One the new file has already (a security label the folder gives) is kept too.
        std::vector<char> has(static_cast<std::size_t>(n) + 1);
        if (::fgetxattr(to, name, has.data(), has.size()) != n || !std::equal(value.begin(), value.begin() + n, has.begin()))
            return false;
    }
    return true;
}
#else
bool copy_xattrs(const std::string&, int) { return true; }
#endif

// Gives the new file `fd` what the old one has besides its bytes: its owner where the
// system lets us, else at least its group; its permission bits; its extended
// attributes and ACL. False when any of that cannot be given but the owner.
bool take_over(int fd, const std::string& target, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    bool owner_kept = now.st_uid == old.st_uid;
    if (!owner_kept || now.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) == 0) owner_kept = true;
        else if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) return false;
    }
    // A file handed to us keeps no set-user or set-group bit: it would run as us.
    const mode_t mode = old.st_mode & (owner_kept ? 07777 : 01777);
    return ::fchmod(fd, mode) == 0 && copy_xattrs(target, fd);
}

constexpr std::string_view kTempMark = ".tmp";

std::string temp_name(const std::string& target, pid_t pid, unsigned n)
{
    return target + std::string(kTempMark) + std::to_string(pid) + "-" + std::to_string(n);
}

// The PID of a temporary file's name "NAME.tmpPID-N" with its NAME; 0 for any other name.
pid_t temp_pid(std::string_view name, std::string_view& of)
{
    const auto mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) return 0;
    of = name.substr(0, mark);
    const char* p = name.data() + mark + kTempMark.size();
    const char* const end = name.data() + name.size();
    const auto digits = [&](auto& value) {
        if (p == end || *p < '0' || *p > '9') return false;
        const auto r = std::from_chars(p, end, value);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        return true;
    };
    pid_t pid = 0;
    unsigned n = 0;
    if (!digits(pid) || p == end || *p++ != '-' || !digits(n) || p != end || pid <= 0) return 0;
    return temp_name(std::string(of), pid, n) == name ? pid : 0;   // no leading zeros
}

// A temporary file beside the target, "NAME.tmpPID-N"; -1 with `err` set when none can
// be made.
int make_temp(const std::string& target, std::string& temp, int& err)
{
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temp_name(target, ::getpid(), attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) err = errno;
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
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    const bool regular = exists && S_ISREG(st.st_mode);
    const bool plain = !exists || regular;   // may be written in place
    if (exists && S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return false;
    }
    if (regular && ::access(target.c_str(), W_OK) != 0) {
        why = "the file may not be written: " + reason(errno);
        return false;
    }
    // A replacement would part the file from its other names.
    if (regular && st.st_nlink > 1) return write_in_place(target, exists, contents, why);

    std::string temp;
    int err = 0;
    const int fd = make_temp(target, temp, err);
    if (fd < 0) {
        if (plain) return write_in_place(target, exists, contents, why);
        why = "cannot make a file beside it to take its place: " + reason(err);
        return false;
    }
    if (regular && !take_over(fd, target, st)) {
        // What the file carries could not all be given to a new one: it is kept by
        // writing the file itself.
        ::close(fd);
        ::unlink(temp.c_str());
        return write_in_place(target, exists, contents, why);
    }
    bool ok = write_all_at(fd, contents) && ::fsync(fd) == 0;
    err = errno;
    if (!close_keeping(fd, ok, err)) {
        why = "cannot write the file: " + reason(err);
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
    if (g_listener) g_listener(path ? path : "", ok, why.c_str());
    return ok;
}

void set_listener(Listener listener) { g_listener = listener; }

int remove_stale_temps(const std::string& folder, std::string_view only)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view of;
        const pid_t pid = temp_pid(e->d_name, of);
        if (pid == 0 || (!only.empty() && of != only)) continue;
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM)) continue;   // still running
        const std::string path = prefix + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace atomic_file
