#include "input/pc98.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "text/sjis.h"

#include "machine/machine.h"
#include "machine/services.h"

namespace {

machine::Machine& mach() { return machine::current(); }
machine::Console& con() { return mach().services().console; }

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

// ---- text screen --------------------------------------------------------------------

void textmode(int mode) { mach().set_text_rows(mode == 1 ? 20 : 25); }

void gotoxy(int x, int y) { con().gotoxy(x, y); }
int wherex() { return con().cx - con().win_l + 1; }
int wherey() { return con().cy - con().win_t + 1; }
void clrscr() { con().clear_window(); }
void window(int left, int top, int right, int bottom) { con().set_window(left, top, right, bottom); }

void textcolor(int colour) {
    machine::TextAttr& a = con().conio_attr;
    a.colour = static_cast<std::uint8_t>(colour & 7);
    a.reverse = false;
    a.blink = false;
}

void cputs(const char* s) {
    if (s) con().cputs(s);
}

std::ostream& con_out() { return mach().services().out; }
std::istream& con_in() { return mach().services().in; }

// ---- keyboard -----------------------------------------------------------------------

unsigned pc98key(int function) {
    machine::Machine& m = mach();
    m.check_quit();
    switch (function) {
    case 0:
        while (m.keys.empty()) m.wait_input();
        {
            const unsigned k = m.keys.front();
            m.keys.pop_front();
            return k;
        }
    case 1:
        // A poll that finds nothing lets the host wait once for the next event, so a
        // polling loop sleeps instead of spinning.
        if (m.keys.empty()) m.wait_input();
        return m.keys.empty() ? 0u : m.keys.front();
    case 5:
        if (m.keys.empty()) return 0;
        {
            const unsigned k = m.keys.front();
            m.keys.pop_front();
            return k;
        }
    default: return 0;
    }
}

int getcbrk() { return mach().services().cbrk; }
int setcbrk(int value) {
    mach().services().cbrk = value ? 1 : 0;
    return value;
}

// ---- mouse --------------------------------------------------------------------------

int pc98mouse(int function) {
    machine::Machine& m = mach();
    if (function != 0) return 0;
    m.mouse_x = m.mouse_y = 0;
    m.mouse_button[0] = m.mouse_button[1] = false;
    return m.mouse_present ? -1 : 0;
}

void pc98mouse(int function, int x, int y) {
    machine::Machine& m = mach();
    if (function == 4) {
        m.mouse_x = std::clamp(x, 0, m.mouse_max_x);
        m.mouse_y = std::clamp(y, 0, m.mouse_max_y);
    } else if (function == 17) {
        m.mouse_max_x = std::max(0, x);
        m.mouse_max_y = std::max(0, y);
        m.mouse_x = std::clamp(m.mouse_x, 0, m.mouse_max_x);
        m.mouse_y = std::clamp(m.mouse_y, 0, m.mouse_max_y);
    }
}

void pc98mouse(int function, int& b1, int& b2, int& x, int& y) {
    machine::Machine& m = mach();
    if (function != 3) return;
    m.check_quit();
    b1 = m.mouse_button[0] ? -1 : 0;
    b2 = m.mouse_button[1] ? -1 : 0;
    x = m.mouse_x;
    y = m.mouse_y;
}

// ---- beeper and clock ---------------------------------------------------------------

void sound(unsigned hz) { mach().host().tone_on(static_cast<int>(hz)); }
void nosound() { mach().host().tone_off(); }

void delay(unsigned ms) {
    mach().present_if_dirty();
    mach().host().delay(static_cast<int>(ms));
}

// The host's clock already counts every delay (the headless host's virtual clock moves
// only by them), so the machine adds nothing of its own.
long pc_time() { return static_cast<long>(mach().host().unix_seconds()); }

void pc_srand(unsigned seed) { mach().services().rand_next = seed; }

int pc_rand() {
    std::uint32_t& next = mach().services().rand_next;
    next = next * 1103515245u + 12345u;
    return static_cast<int>((next / 65536u) % 32768u);
}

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
