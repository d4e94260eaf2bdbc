#include "formats/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ktdtool {

namespace {

std::string too_long(const std::string& path, const std::string& size, std::size_t limit)
{
    return path + ": the file is " + size + " long; at most " + std::to_string(limit) + " bytes (" +
           std::to_string(limit >> 20) + " MiB) are accepted";
}

}  // namespace

bool read_file(const std::string& path, std::string& data, std::string& error, std::size_t limit)
{
    data.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open the file: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > limit) {
        ::close(fd);
        error = too_long(path, std::to_string(st.st_size) + " bytes", limit);
        return false;
    }
    // The size a file claims is not trusted: a device or a growing file is read only
    // until it has shown to be too long.
    data.resize(limit + 1);
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": cannot read the file: " + std::strerror(errno);
            ::close(fd);
            data.clear();
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > limit) {
        data.clear();
        error = too_long(path, "more than " + std::to_string(limit) + " bytes", limit);
        return false;
    }
    data.resize(got);
    data.shrink_to_fit();
    return true;
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ea, eb;
    const auto ra = std::filesystem::weakly_canonical(a, ea), rb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ra == rb;
}

}  // namespace ktdtool
