#include "machine/fonts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "formats/glyph_file.h"
#include "text/cp932.h"
#include "text/sjis.h"

namespace machine {
namespace {

namespace glyph_file = formats::glyph_file;

constexpr std::uint8_t kBuiltinRows[(BitmapFont::kLastBuiltin - BitmapFont::kFirstBuiltin + 1) * 16] = {
#include "machine/builtin_glyphs.inc"
};

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr open_file(const std::string& path, std::string* error) {
    FilePtr f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f && error) *error = std::strerror(errno);
    return f;
}

bool read_file(const std::string& path, std::string& out, std::string* error) {
    FilePtr f = open_file(path, error);
    if (!f) return false;
    out.clear();
    char buf[1 << 14];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
    if (std::ferror(f.get())) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    return true;
}

constexpr Glyph make_box(int width) {
    Glyph g;
    g.width = width;
    g.placeholder = true;
    const std::uint16_t edge = width == 8 ? 0x7E00 : 0x7FFE;
    const std::uint16_t sides = width == 8 ? 0x4200 : 0x4002;
    for (int r = 2; r <= 13; ++r) g.rows[static_cast<std::size_t>(r)] = (r == 2 || r == 13) ? edge : sides;
    return g;
}

constexpr Glyph kBox8 = make_box(8);
constexpr Glyph kBox16 = make_box(16);

} // namespace

BitmapFont::BitmapFont() {
    single_.fill(kBox8);
    for (int c = kFirstBuiltin; c <= kLastBuiltin; ++c) {
        Glyph& g = single_[static_cast<std::size_t>(c)];
        g = Glyph{};
        const std::uint8_t* rows = &kBuiltinRows[(c - kFirstBuiltin) * 16];
        for (std::size_t r = 0; r < 16; ++r) g.rows[r] = static_cast<std::uint16_t>(rows[r] << 8);
    }
}

const std::vector<std::uint16_t>& BitmapFont::codes() {
    static const std::vector<std::uint16_t> all = [] {
        std::vector<std::uint16_t> c;
        for (int b = 0x20; b <= 0xDF; ++b)
            if (b <= 0x7E || b >= 0xA1) c.push_back(static_cast<std::uint16_t>(b));
        for (int lead = 0x81; lead <= 0xFC; ++lead)
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (sjis::double_index(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)) >= 0)
                    c.push_back(static_cast<std::uint16_t>(lead << 8 | trail));
        return c;
    }();
    return all;
}

const BitmapFont& BitmapFont::builtin() {
    static const BitmapFont font;
    return font;
}

Glyph BitmapFont::dbcs(std::uint8_t lead, std::uint8_t trail) const {
    const int i = sjis::double_index(lead, trail);
    if (i < 0 || cells_.slot.empty()) return kBox16;
    const std::uint16_t slot = cells_.slot[static_cast<std::size_t>(i)];
    if (slot == 0) return kBox16;
    Glyph g;
    g.width = 16;
    for (std::size_t y = 0; y < 16; ++y) g.rows[y] = cells_.row(slot - 1u, y);
    return g;
}

namespace {

// Every code the machine shows, by the Unicode character it stands for: a chain of cells
// per character, since CP932 gives some characters more than one code, and each of them
// gets the glyph. A cell is a single byte, or 256 + the double-byte index. Made only for a
// file by character, once.
struct CharacterCells {
    static constexpr std::uint16_t kEnd = 0xFFFF;
    std::vector<std::uint16_t> first = std::vector<std::uint16_t>(0x10000, kEnd);
    std::vector<std::uint16_t> next = std::vector<std::uint16_t>(256 + sjis::kDoubleCodes, kEnd);
    std::vector<bool> wanted = std::vector<bool>(0x10000, false);

    static const CharacterCells& get() {
        static const CharacterCells table = [] {
            CharacterCells t;
            for (const std::uint16_t code : BitmapFont::codes()) {
                const char32_t cp = cp932::to_unicode(code);
                if (cp == 0 || cp > 0xFFFF) continue;
                const int cell = code < 256 ? code
                                            : 256 + sjis::double_index(static_cast<unsigned char>(code >> 8),
                                                                       static_cast<unsigned char>(code));
                t.next[static_cast<std::size_t>(cell)] = t.first[cp];
                t.first[cp] = static_cast<std::uint16_t>(cell);
                t.wanted[cp] = true;
            }
            return t;
        }();
        return table;
    }
};

// The glyphs taken from a file by character into their cells: the cells of one character
// share its glyph, numbered in cell order. Out of line: the page reads the cells form and
// compiles a function at its first call.
[[gnu::noinline]] void place(const std::vector<glyph_file::Rows>& taken, const std::vector<std::uint32_t>& taken_of,
                             glyph_file::Cells& cells) {
    std::vector<std::uint16_t> slot_of(taken.size() + 1, 0);
    cells.slot.assign(taken_of.size(), 0);
    for (std::size_t cell = 0; cell < taken_of.size(); ++cell) {
        const std::uint32_t t = taken_of[cell];
        if (t == 0) continue;
        if (slot_of[t] == 0) slot_of[t] = static_cast<std::uint16_t>(++cells.glyphs);
        cells.slot[cell] = slot_of[t];
    }
    cells.rows = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[32 * cells.glyphs]);
    for (std::size_t t = 1; t < slot_of.size(); ++t) {
        if (slot_of[t] == 0) continue;
        const std::size_t g = slot_of[t] - 1u;
        for (std::size_t y = 0; y < 16; ++y) {
            cells.rows[16 * g + y] = static_cast<std::uint8_t>(taken[t - 1][y] >> 8);
            cells.rows[16 * (cells.glyphs + g) + y] = static_cast<std::uint8_t>(taken[t - 1][y] & 0xFF);
        }
    }
}

// The glyphs of a file in their cells: those of a file by character placed there.
long cells_of_file(const std::string& path, glyph_file::Cells& out, std::string* error) {
    glyph_file::Cells cells;
    std::vector<glyph_file::Rows> taken;
    std::vector<std::uint32_t> taken_of;   // by double-byte cell: 1 + index into taken, 0 none
    const CharacterCells* map = nullptr;
    auto wanted = [&]() -> const std::vector<bool>& {
        map = &CharacterCells::get();
        taken_of.assign(static_cast<std::size_t>(sjis::kDoubleCodes), 0);
        return map->wanted;
    };
    auto take = [&](const glyph_file::Glyph& gl) {
        bool is_double = false;
        for (std::uint16_t cell = map->first[gl.code]; cell != CharacterCells::kEnd; cell = map->next[cell]) {
            if (cell < 256) {   // a wide glyph keeps its left half
                cells.single_has[cell] = true;
                for (std::size_t y = 0; y < 16; ++y)
                    cells.single_rows[cell][y] = static_cast<std::uint8_t>(gl.rows[y] >> 8);
                continue;
            }
            if (!is_double) {   // an 8-wide glyph of a double-byte code sits in the middle
                glyph_file::Rows centred = gl.rows;
                if (gl.width == 8)
                    for (auto& row : centred) row = static_cast<std::uint16_t>(row >> 4);
                taken.push_back(centred);
                is_double = true;
            }
            taken_of[cell - 256u] = static_cast<std::uint32_t>(taken.size());   // a later glyph replaces it
        }
    };
    const long glyphs = glyph_file::read(path, wanted, take, error, &cells);
    if (glyphs < 0) return glyphs;
    if (cells.rows) {   // the file was in the cells form
        if (cells.slot.size() != static_cast<std::size_t>(sjis::kDoubleCodes)) {
            if (error) *error = "glyph file of another code table";
            return -1;
        }
        out = std::move(cells);
        return glyphs;
    }

    place(taken, taken_of, cells);
    out = std::move(cells);
    return glyphs;
}

} // namespace

bool BitmapFont::load(const std::string& path, std::string* error) {
    glyph_file::Cells cells;
    const long glyphs = cells_of_file(path, cells, error);
    if (glyphs < 0) return false;
    if (glyphs == 0) {
        if (error) *error = "not a glyph file";
        return false;
    }
    std::array<Glyph, 256> single = single_;
    for (std::size_t b = 0; b < 256; ++b) {
        if (!cells.single_has[b]) continue;
        Glyph& g = single[b];
        g = Glyph{};
        for (std::size_t y = 0; y < 16; ++y) g.rows[y] = static_cast<std::uint16_t>(cells.single_rows[b][y] << 8);
    }
    single_ = single;
    cells_ = std::move(cells);
    return true;
}

bool StrokeFont::load(const std::string& path, std::string* error) {
    std::string text;
    if (!read_file(path, text, error)) return false;
    if (!parse(text)) {
        glyphs_.clear();
        if (error) *error = "not a stroked font file";
        return false;
    }
    return true;
}

bool StrokeFont::parse(const std::string& text) {
    // Each glyph is built in place in glyphs_, with no local that needs destroying: in the
    // page, a call that may throw while such a local lives goes through an exception
    // trampoline in JavaScript, and this loop would make thousands of them at every start.
    glyphs_.clear();
    glyphs_.reserve(95);
    std::array<char, 2 * 999> pairs;   // a glyph's coordinate pairs, its lines joined
    std::size_t pos = 0;
    while (pos < text.size() && glyphs_.size() < 95) {
        // Skip blank lines.
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
        if (pos + 8 > text.size()) break;
        std::size_t count = 0;
        for (std::size_t i = pos + 5; i < pos + 8; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') count = count * 10 + static_cast<std::size_t>(c - '0');
            else if (c != ' ') return false;
        }
        pos += 8;
        // The coordinate pairs may continue over following lines.
        std::size_t have = 0;
        while (pos < text.size() && have < count * 2) {
            const char c = text[pos++];
            if (c != '\n' && c != '\r') pairs[have++] = c;
        }
        if (count < 1 || have < count * 2) return false;
        while (pos < text.size() && text[pos] != '\n') ++pos;

        StrokeGlyph& g = glyphs_.emplace_back();
        g.left = pairs[0] - 'R';
        g.right = pairs[1] - 'R';
        bool pen_down = false;   // the last point began or continued a stroke
        for (std::size_t i = 1; i < count; ++i) {
            const char cx = pairs[2 * i];
            const char cy = pairs[2 * i + 1];
            if (cx == ' ' && cy == 'R') {
                pen_down = false;
                continue;
            }
            if (!pen_down) g.strokes.emplace_back();
            pen_down = true;
            g.strokes.back().push_back({static_cast<std::int8_t>(cx - 'R'), static_cast<std::int8_t>(cy - 'R')});
        }
    }
    if (glyphs_.size() < 95) return false;

    // Vertical extent of the letters and digits: what "the text's height" means.
    int top = 0, bottom = 0;
    for (int c = '0'; c <= 'z'; ++c) {
        if (!std::isalnum(c)) continue;
        for (const auto& s : glyphs_[static_cast<std::size_t>(c - 32)].strokes)
            for (const auto& p : s) { top = std::min<int>(top, p.y); bottom = std::max<int>(bottom, p.y); }
    }
    if (bottom > top) { top_ = top; bottom_ = bottom; }
    return true;
}

const StrokeGlyph* StrokeFont::glyph(std::uint8_t c) const {
    if (c < 32 || c - 32 >= static_cast<int>(glyphs_.size())) return nullptr;
    return &glyphs_[c - 32u];
}

const Fonts* Fonts::get(const std::string& unifont_path, const std::string& script_path,
                        std::string* error) {
    static std::mutex mu;
    static std::map<std::string, std::unique_ptr<BitmapFont>> bitmaps;
    static std::map<std::string, std::unique_ptr<StrokeFont>> scripts;
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<Fonts>> sets;
    std::lock_guard lock(mu);

    auto key = std::make_pair(unifont_path, script_path);
    if (auto it = sets.find(key); it != sets.end()) return it->second.get();

    std::string why;
    auto bit = bitmaps.find(unifont_path);
    if (bit == bitmaps.end()) {
        auto f = std::make_unique<BitmapFont>();
        if (!f->load(unifont_path, &why)) {
            if (error) *error = unifont_path + ": " + why;
            return nullptr;
        }
        bit = bitmaps.emplace(unifont_path, std::move(f)).first;
    }
    auto sit = scripts.find(script_path);
    if (sit == scripts.end()) {
        auto f = std::make_unique<StrokeFont>();
        if (!f->load(script_path, &why)) {
            if (error) *error = script_path + ": " + why;
            return nullptr;
        }
        sit = scripts.emplace(script_path, std::move(f)).first;
    }
    auto set = std::unique_ptr<Fonts>(new Fonts);
    set->bitmap_ = bit->second.get();
    set->script_ = sit->second.get();
    return sets.emplace(key, std::move(set)).first->second.get();
}

} // namespace machine
