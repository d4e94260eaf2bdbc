#include "dos/textio.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <string>

#include "dos/atomic_file.h"
#include "dos/dos.h"
#include "text/integer.h"
#include "text/sjis.h"

namespace textio {

namespace {

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Room kept for a word or line before it is cut: more than any buffer of the program.
constexpr std::size_t kKeep = 512;

} // namespace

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

bool read_int(std::istream& in, std::int16_t& value)
{
    if (!in.good()) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    struct Stream {
        std::istream& in;
        int peek() const
        {
            const int c = in.rdbuf()->sgetc();
            if (c != std::char_traits<char>::eof()) return c;
            in.setstate(std::ios_base::eofbit);
            return -1;
        }
        void take() const { in.rdbuf()->sbumpc(); }
    } stream{in};
    const integer::Read r = integer::read_from(stream);
    if (r.status != integer::Read::ok) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    value = r.value;
    return true;
}

namespace {

// Reads one word; keeps at most kKeep bytes of it in `out` when given.
// A NUL byte separates words too: a text buffer ends at it, so a word starting with one
// would be stored empty and could not be written back as a word.
bool take_word(std::istream& in, std::string* out)
{
    std::istream::sentry ok(in);   // skips leading white space
    if (!ok) return false;
    std::streambuf* sb = in.rdbuf();
    for (int c = sb->sgetc(); c != std::char_traits<char>::eof() && (c == '\0' || is_blank(c)); c = sb->sgetc())
        sb->sbumpc();
    std::size_t got = 0;
    for (;;) {
        const int c = sb->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios_base::eofbit);
            break;
        }
        if (c == '\0' || is_blank(c)) break;
        if (out && out->size() < kKeep) out->push_back(static_cast<char>(c));
        ++got;
        sb->sbumpc();
    }
    if (got == 0) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

} // namespace

bool read_word(std::istream& in, char* dst, std::size_t cap)
{
    std::string w;
    if (!take_word(in, &w)) return false;
    sjis::copy(dst, cap, w);
    return true;
}

bool skip_word(std::istream& in) { return take_word(in, nullptr); }

bool read_line(std::istream& in, char* dst, std::size_t cap)
{
    if (!in) return false;
    std::streambuf* sb = in.rdbuf();
    std::string line;
    bool any = false;
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios_base::eofbit);
            if (!any) {
                in.setstate(std::ios_base::failbit);
                return false;
            }
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() < kKeep) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    sjis::copy(dst, cap, line);
    return true;
}

void skip_lines(std::istream& in, int n)
{
    for (int i = 0; i < n && in; ++i) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

} // namespace textio
