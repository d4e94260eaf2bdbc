#include "dos/textio.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "dos/atomic_file.h"
#include "dos/dos.h"

namespace textio {

bool open(std::ifstream& in, const char* path)
{
    if (!path) return false;
    const std::string name = dos_resolve(path);
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    in.open(name, std::ios::binary);
    return static_cast<bool>(in);
}

bool save(const char* path, std::string_view contents)
{
    std::string error;
    if (atomic_file::write(path ? dos_resolve(path).c_str() : nullptr, contents, &error)) return true;
    std::fprintf(stderr, "ktd: cannot save %s\n", error.c_str());
    return false;
}

} // namespace textio
