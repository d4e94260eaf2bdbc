#include "formats/textfile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "dos/hostfs.h"

namespace ktdtool {

namespace {

// The path with its links resolved as far as it exists: whole, or up to its last part.
std::string resolved(const std::string& path)
{
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    const std::string up = hostfs::parent(path);
    if (::realpath(up.empty() ? "." : up.c_str(), buf)) return hostfs::join(buf, hostfs::file_name(path));
    return hostfs::normal(path);
}

}  // namespace

bool read_file(const std::string& path, std::string& data, std::string& error, std::size_t limit)
{
    return hostfs::read(path, data, &error, limit);
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolved(a) == resolved(b);
}

}  // namespace ktdtool
