// Shared by the fuzz targets: every target works in a private temporary folder of its own
// (made once, entered, removed at exit), since the readers take short relative file
// names; the input is written there as the file under test.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ktdtest {

inline std::filesystem::path& folder()
{
    static std::filesystem::path dir;
    return dir;
}

inline void remove_folder()
{
    std::error_code ec;
    if (!folder().empty()) std::filesystem::remove_all(folder(), ec);
}

// Makes and enters the private folder; call from LLVMFuzzerInitialize.
inline void enter_private_folder()
{
    std::string templ = (std::filesystem::temp_directory_path() / "ktd-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    folder() = templ;
    std::filesystem::current_path(folder());
    std::atexit(remove_folder);
}

inline void put(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

// A finding that is not a memory fault: a broken invariant of a reader.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what)
{
    if (!ok) fail(what);
}

// A text buffer holds a NUL inside its capacity.
template <class Buf>
inline void check_text(const Buf& buf, const char* what)
{
    check(::memchr(buf.data(), 0, buf.size()) != nullptr, what);
}

} // namespace ktdtest
