#include "dos/dos.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "text/sjis.h"

namespace {

bool wild_match(const char* pat, const char* name) {
    // Iterative * and ? matching with one backtrack point.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pat == '?' || (*pat != '*' && *pat == *name)) { ++pat; ++name; continue; }
        if (*pat == '*') { star = pat++; resume = name; continue; }
        if (!star) return false;
        pat = star + 1;
        name = ++resume;
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

struct Split {
    std::string dir;    // "." for a bare name
    std::string base;
    std::string prefix; // what goes before an entry's name to name it again
};

Split split(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path, ""};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), path.substr(0, slash + 1)};
}

bool entry_exists(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0;
}

// The name of the entry that answers to `name`, if any: the exact name first.
std::optional<std::string> find_entry(const char* name) {
    if (!name || !*name) return std::nullopt;
    const std::string path(name);
    if (entry_exists(path)) return path;
    const Split s = split(path);
    if (s.base.empty()) return std::nullopt;
    const std::string want = dos_fold(s.base);
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(s.dir.c_str()), &closedir);
    if (!d) return std::nullopt;
    while (const dirent* e = readdir(d.get()))
        if (dos_fold(e->d_name) == want) return s.prefix + e->d_name;
    return std::nullopt;
}

// Scans the folder of blk->ff_pattern from the start and stops at the match numbered
// blk->ff_index; directory order is readdir order.
int find_at(ffblk* blk) {
    const Split s = split(blk->ff_pattern);
    const std::string name_pat = dos_fold(s.base);
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(s.dir.c_str()), &closedir);
    if (!d) return -1;
    std::uint32_t seen = 0;
    while (const dirent* e = readdir(d.get())) {
        if (!wild_match(name_pat.c_str(), dos_fold(e->d_name).c_str())) continue;
        struct stat st {};
        if (fstatat(dirfd(d.get()), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        if (seen++ < blk->ff_index) continue;
        blk->ff_name = e->d_name;
        ++blk->ff_index;
        return 0;
    }
    blk->ff_name.clear();
    return -1;
}

} // namespace

// ---- directory search ---------------------------------------------------------------

int findfirst(const char* pattern, ffblk* blk) {
    if (!pattern || !blk) return -1;
    blk->ff_pattern = pattern;
    blk->ff_index = 0;
    return find_at(blk);
}

int findnext(ffblk* blk) {
    if (!blk) return -1;
    return find_at(blk);
}

// ---- DOS file names -----------------------------------------------------------------

std::string dos_fold(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (sjis::char_length(out, i) == 2) ++i;   // the next byte belongs to this character
        else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool dos_bare_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::string dos_resolve(const char* name) {
    if (auto found = find_entry(name)) return *found;
    return name ? name : "";
}

bool dos_exists(const char* name) { return find_entry(name).has_value(); }
