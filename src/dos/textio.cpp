#include "dos/textio.h"

#include <cstdio>
#include <string>

#include "dos/atomic_file.h"
#include "dos/dos.h"
#include "dos/hostfs.h"

namespace textio {

bool read(const char* path, std::string& bytes)
{
    bytes.clear();
    // Far more than any of them; a device that never ends is not read into memory.
    constexpr std::size_t kLimit = std::size_t{16} << 20;
    return path && hostfs::read(dos_resolve(path), bytes, nullptr, kLimit);
}

bool save(const char* path, std::string_view contents)
{
    std::string error;
    if (atomic_file::write(path ? dos_resolve(path).c_str() : nullptr, contents, &error)) return true;
    std::fprintf(stderr, "ktd: cannot save %s\n", error.c_str());
    return false;
}

} // namespace textio
