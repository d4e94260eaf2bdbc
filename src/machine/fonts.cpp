#include "machine/fonts.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace machine {
namespace {

constexpr int kLeadCount = 60;    // 0x81-0x9F, 0xE0-0xFC
constexpr int kTrailCount = 189;  // 0x40-0xFC

bool read_file(const std::string& path, std::string& out) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return false;
    out.clear();
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
    return !std::ferror(f.get());
}

Glyph make_box(int width) {
    Glyph g;
    g.width = width;
    g.placeholder = true;
    const std::uint16_t edge = width == 8 ? 0x7E00 : 0x7FFE;
    const std::uint16_t sides = width == 8 ? 0x4200 : 0x4002;
    for (int r = 2; r <= 13; ++r) g.rows[r] = (r == 2 || r == 13) ? edge : sides;
    return g;
}

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Converts Shift-JIS bytes to one code point, or -1.
class SjisDecoder {
public:
    SjisDecoder() : cd_(iconv_open("UTF-32LE", "CP932")) {}
    ~SjisDecoder() { if (ok()) iconv_close(cd_); }
    SjisDecoder(const SjisDecoder&) = delete;
    SjisDecoder& operator=(const SjisDecoder&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    long decode(const unsigned char* bytes, std::size_t len) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {static_cast<char>(bytes[0]), len > 1 ? static_cast<char>(bytes[1]) : '\0'};
        unsigned char out[8] = {};
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = len, ol = sizeof out;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 ||
            sizeof out - ol != 4)
            return -1;
        return static_cast<long>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<unsigned long>(out[3]) << 24);
    }

private:
    iconv_t cd_;
};

} // namespace

int BitmapFont::dbcs_index(std::uint8_t lead, std::uint8_t trail) {
    int li;
    if (lead >= 0x81 && lead <= 0x9F) li = lead - 0x81;
    else if (lead >= 0xE0 && lead <= 0xFC) li = lead - 0xE0 + 31;
    else return -1;
    if (!is_trail(trail)) return -1;
    return li * kTrailCount + (trail - 0x40);
}

const Glyph& BitmapFont::dbcs(std::uint8_t lead, std::uint8_t trail) const {
    const int i = dbcs_index(lead, trail);
    return i < 0 ? double_box_ : double_[static_cast<std::size_t>(i)];
}

bool BitmapFont::load(const std::string& path) {
    std::string text;
    if (!read_file(path, text)) return false;

    SjisDecoder dec;
    if (!dec.ok()) return false;

    // Which code point every character cell of the machine needs.
    std::vector<std::int32_t> want(0x10000, -1);          // code point -> glyph slot
    std::vector<std::pair<int, long>> slots;              // (cell index, code point)
    // Cells: 0-255 single bytes, 256+ double-byte codes.
    auto need = [&](int cell, long cp) {
        if (cp < 0 || cp > 0xFFFF) return;
        slots.emplace_back(cell, cp);
        want[static_cast<std::size_t>(cp)] = 0;
    };
    for (int b = 0x20; b <= 0xDF; ++b) {
        if (b > 0x7E && b < 0xA1) continue;
        const unsigned char byte = static_cast<unsigned char>(b);
        need(b, dec.decode(&byte, 1));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            need(256 + dbcs_index(pair[0], pair[1]), dec.decode(pair, 2));
        }
    }

    // Parse only the glyphs wanted.
    std::vector<Glyph> parsed;
    parsed.reserve(8192);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::size_t p = pos;
        long cp = 0;
        int digits = 0;
        while (p < eol && hexval(text[p]) >= 0 && digits < 7) { cp = cp * 16 + hexval(text[p]); ++p; ++digits; }
        if (digits > 0 && p < eol && text[p] == ':' && cp <= 0xFFFF && want[static_cast<std::size_t>(cp)] == 0) {
            ++p;
            std::size_t end = eol;
            while (end > p && (text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
            const std::size_t n = end - p;
            if (n == 32 || n == 64) {
                Glyph g;
                g.width = n == 32 ? 8 : 16;
                bool good = true;
                const int per_row = n == 32 ? 2 : 4;
                for (int r = 0; r < 16 && good; ++r) {
                    unsigned v = 0;
                    for (int k = 0; k < per_row; ++k) {
                        const int h = hexval(text[p + static_cast<std::size_t>(r * per_row + k)]);
                        if (h < 0) { good = false; break; }
                        v = v * 16 + static_cast<unsigned>(h);
                    }
                    g.rows[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(n == 32 ? v << 8 : v);
                }
                if (good) {
                    want[static_cast<std::size_t>(cp)] = static_cast<std::int32_t>(parsed.size()) + 1;
                    parsed.push_back(g);
                }
            }
        }
        pos = eol + 1;
    }

    if (parsed.empty()) return false;   // not a glyph file at all

    const Glyph box8 = make_box(8);
    const Glyph box16 = make_box(16);
    single_.fill(box8);
    double_.assign(static_cast<std::size_t>(kLeadCount * kTrailCount), box16);
    double_box_ = box16;
    for (const auto& [cell, cp] : slots) {
        const std::int32_t w = want[static_cast<std::size_t>(cp)];
        if (w <= 0) continue;
        const Glyph& g = parsed[static_cast<std::size_t>(w - 1)];
        if (cell < 256) {
            Glyph s = g;
            s.width = 8;   // a wide glyph for a single byte keeps its left half
            single_[static_cast<std::size_t>(cell)] = s;
        } else {
            Glyph d = g;
            if (g.width == 8)
                for (auto& row : d.rows) row = static_cast<std::uint16_t>(row >> 4);
            d.width = 16;
            double_[static_cast<std::size_t>(cell - 256)] = d;
        }
    }
    return true;
}

bool StrokeFont::load(const std::string& path) {
    std::string text;
    if (!read_file(path, text)) return false;
    glyphs_.clear();
    std::size_t pos = 0;
    while (pos < text.size() && glyphs_.size() < 95) {
        // Skip blank lines.
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
        if (pos + 8 > text.size()) break;
        int count = 0;
        for (std::size_t i = pos + 5; i < pos + 8; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') count = count * 10 + (c - '0');
            else if (c != ' ') return false;
        }
        pos += 8;
        // The coordinate pairs may continue over following lines.
        std::string pairs;
        while (pos < text.size() && pairs.size() < static_cast<std::size_t>(count) * 2) {
            const char c = text[pos++];
            if (c != '\n' && c != '\r') pairs.push_back(c);
        }
        if (count < 1 || pairs.size() < static_cast<std::size_t>(count) * 2) return false;
        while (pos < text.size() && text[pos] != '\n') ++pos;

        StrokeGlyph g;
        g.left = pairs[0] - 'R';
        g.right = pairs[1] - 'R';
        std::vector<StrokeGlyph::Point> stroke;
        for (int i = 1; i < count; ++i) {
            const char cx = pairs[static_cast<std::size_t>(2 * i)];
            const char cy = pairs[static_cast<std::size_t>(2 * i + 1)];
            if (cx == ' ' && cy == 'R') {
                if (!stroke.empty()) g.strokes.push_back(std::move(stroke));
                stroke.clear();
                continue;
            }
            stroke.push_back({static_cast<std::int8_t>(cx - 'R'), static_cast<std::int8_t>(cy - 'R')});
        }
        if (!stroke.empty()) g.strokes.push_back(std::move(stroke));
        glyphs_.push_back(std::move(g));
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

const Fonts* Fonts::get(const std::string& unifont_path, const std::string& script_path) {
    static std::mutex mu;
    static std::map<std::string, std::unique_ptr<BitmapFont>> bitmaps;
    static std::map<std::string, std::unique_ptr<StrokeFont>> scripts;
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<Fonts>> sets;
    std::lock_guard lock(mu);

    auto key = std::make_pair(unifont_path, script_path);
    if (auto it = sets.find(key); it != sets.end()) return it->second.get();

    auto bit = bitmaps.find(unifont_path);
    if (bit == bitmaps.end()) {
        auto f = std::make_unique<BitmapFont>();
        if (!f->load(unifont_path)) return nullptr;
        bit = bitmaps.emplace(unifont_path, std::move(f)).first;
    }
    auto sit = scripts.find(script_path);
    if (sit == scripts.end()) {
        auto f = std::make_unique<StrokeFont>();
        if (!f->load(script_path)) return nullptr;
        sit = scripts.emplace(script_path, std::move(f)).first;
    }
    auto set = std::unique_ptr<Fonts>(new Fonts);
    set->bitmap_ = bit->second.get();
    set->script_ = sit->second.get();
    return sets.emplace(key, std::move(set)).first->second.get();
}

} // namespace machine
