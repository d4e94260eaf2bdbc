/*
 * Wraps POSIX calls for whole-file reads and writes, folder work and path editing. Failures come
 * back as return values, with a reason in words from the reader and the folder maker. Descriptors
 * and directory handles belong to scoped objects, so each early return closes them. The path
 * functions at the end work on the text alone and ask the disk nothing; the folder maker climbs
 * with one of them.
 */
#include "dos/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace hostfs {

namespace {

// The error number comes by value, taken at the call, so building the message cannot change it.
// The constant false lets a caller report and return in one statement.
bool fail(std::string* error, const std::string& path, const char* what, int err)
{
    if (error) *error = path + ": " + what + ": " + std::strerror(err);
    return false;
}

bool too_long(std::string* error, const std::string& path, const std::string& size, std::size_t limit)
{
    // The MiB figure is rounded down: 16777216 >> 20 gives 16, and a limit under 1 MiB shows as 0.
    if (error)
        *error = path + ": the file is " + size + " long; at most " + std::to_string(limit) + " bytes (" +
                 std::to_string(limit >> 20) + " MiB) are accepted";
    return false;
}

// Owns the descriptor for one scope and skips a failed open's -1. A copy would close the same
// number twice.
struct Fd {
    int fd;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

} // namespace

bool read(const std::string& path, std::string& data, std::string* error, std::size_t limit)
{
    data.clear();
    const Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return fail(error, path, "cannot open the file", errno);
    struct stat st {};
    if (::fstat(f.fd, &st) == 0 && S_ISDIR(st.st_mode)) return fail(error, path, "cannot read the file", EISDIR);
    // If fstat failed, st is still all zero, so this is false and the input is read as a stream of
    // unknown length.
    const bool regular = S_ISREG(st.st_mode);
    if (regular && static_cast<std::size_t>(st.st_size) > limit)
        return too_long(error, path, std::to_string(st.st_size) + " bytes", limit);
    // The size a file claims is not trusted: a device or a growing file is read until it
    // ends or has shown to be too long.
    std::size_t got = 0;
    // One spare byte lets a file of unchanged size reach its end without growing the buffer: 10
    // bytes get room for 11, and the second read returns 0.
    data.resize(regular ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    for (;;) {
        if (got == data.size()) {
            // Tested only when the buffer is full, so it can outgrow the limit: with 16 MiB, an
            // endless device fills 4096 bytes doubled up to 16 MiB, which is not over, then 32
            // MiB, and stops.
            if (got > limit) break;
            data.resize(got * 2);
        }
        const ssize_t n = ::read(f.fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            data.clear();
            return fail(error, path, "cannot read the file", errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Also catches input that ended past the limit before filling the buffer.
    if (got > limit) {
        data.clear();
        return too_long(error, path, "more than " + std::to_string(limit) + " bytes", limit);
    }
    data.resize(got);
    return true;
}

bool write(const std::string& path, std::string_view data)
{
    const Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (f.fd < 0) return false;
    while (!data.empty()) {
        const ssize_t n = ::write(f.fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could repeat without progress.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Kind kind(const std::string& path, bool follow)
{
    struct stat st {};
    // Any failure gives none, so a dangling link is none when followed but other when not.
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return Kind::none;
    if (S_ISREG(st.st_mode)) return Kind::file;
    if (S_ISDIR(st.st_mode)) return Kind::folder;
    return Kind::other;
}

std::string make_folders(const std::string& path)
{
    if (path.empty() || is_folder(path)) return {};
    const std::string up = parent(path);
    // The recursion ends at an existing folder, at the empty parent of a bare name, or at "/",
    // which is its own parent.
    if (!up.empty() && up != path)
        if (std::string e = make_folders(up); !e.empty()) return e;
    // Another process may make the folder between the check and this call; that counts as success.
    if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && is_folder(path)))
        return std::strerror(errno);
    return {};
}

bool list(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!d) return false;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    return true;
}

std::string join(std::string_view a, std::string_view b)
{
    std::string r(a);
    if (!r.empty() && r.back() != '/') r += '/';
    return r += b;
}

std::string file_name(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    std::string_view up = path.substr(0, slash);
    while (up.size() > 1 && up.back() == '/') up.remove_suffix(1);
    // An empty rest means the only slash was the leading one, so "/a" gives "/", while "a//b"
    // gives "a".
    return std::string(up.empty() ? "/" : up);
}

std::string normal(std::string_view path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        // A step up cancels the part before it; with none to cancel it stays in a relative path
        // and is dropped at the root: "a/../../b" gives "../b", "/../b" gives "/b".
        if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
        else if (part != ".." || !absolute) parts.push_back(part);
    }
    std::string r = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) r += '/';
        r += parts[i];
    }
    return r.empty() ? "." : r;
}

} // namespace hostfs
