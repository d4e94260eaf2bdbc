// The glyph file reader: any bytes load without a fault, and reading the file in chunks
// gives the glyphs that reading it whole gives (lines cut by a chunk's end, overlong
// lines, a last line without a line end). A compact or cells file that reads is written
// again as it was.
//
// Input: byte 0 says how many times the rest is repeated in the file (1-8), so that files
// reach past the reader's 64 KiB chunks and lines fall across their ends.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/glyph_file.h"
#include "fuzz_support.h"
#include "machine/fonts.h"
#include "text/cp932.h"
#include "text/sjis.h"

namespace {

using Rows = std::array<std::uint16_t, 16>;
constexpr std::size_t kLongestLine = 65535;   // longer lines are no glyph lines

int hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Line {
    bool glyph_line = false;
    std::uint32_t code = 0;
    std::optional<Rows> rows;   // the bits, when all are hex digits
    int width = 0;
};

// One line read the plain way, from the whole text.
Line parse(std::string_view l)
{
    Line out;
    if (l.size() > kLongestLine) return out;
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.remove_suffix(1);
    const std::size_t colon = l.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > 6) return out;
    for (std::size_t i = 0; i < colon; ++i) {
        if (hex(l[i]) < 0) return out;
        out.code = out.code << 4 | static_cast<std::uint32_t>(hex(l[i]));
    }
    const std::string_view bits = l.substr(colon + 1);
    if (bits.size() != 32 && bits.size() != 64) return out;
    out.glyph_line = true;
    out.width = bits.size() == 32 ? 8 : 16;
    Rows r{};
    const std::size_t per_row = bits.size() / 16;
    for (std::size_t y = 0; y < 16; ++y) {
        unsigned v = 0;
        for (std::size_t k = 0; k < per_row; ++k) {
            const int h = hex(bits[y * per_row + k]);
            if (h < 0) return out;
            v = v << 4 | static_cast<unsigned>(h);
        }
        r[y] = static_cast<std::uint16_t>(out.width == 8 ? v << 8 : v);
    }
    out.rows = r;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ktdtest::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    std::string text;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (int i = 0; i <= data[0] % 8; ++i) text += rest;
    ktdtest::put("glyphs.hex", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

    machine::BitmapFont font;
    std::string why;
    const bool loaded = font.load("glyphs.hex", &why);
    // A cells file loads or is refused, without a fault; one that reads is written again
    // byte for byte.
    if (text.rfind(formats::glyph_file::kCellsTag, 0) == 0) {
        ktdtest::check(loaded || why == "damaged glyph file" || why == "not a glyph file" ||
                           why == "glyph file of another code table",
                       "says why a cells file is refused");
        formats::glyph_file::Cells cells;
        if (formats::glyph_file::read("glyphs.hex", {}, {}, nullptr, &cells) >= 0)
            ktdtest::check(formats::glyph_file::by_cells(cells) == text, "a cells file is written as it was read");
        if (loaded) ktdtest::check(formats::glyph_file::by_cells(font.cells()) == text, "the font keeps the cells it read");
        return 0;
    }
    // A compact file is read by its own rules: it loads or is refused, without a fault.
    if (text.rfind(formats::glyph_file::kCompactTag, 0) == 0) {
        ktdtest::check(loaded || why == "damaged glyph file" || why == "not a glyph file",
                    "says why a compact file is refused");
        // One that reads is written again byte for byte.
        std::vector<formats::glyph_file::Glyph> read;
        if (formats::glyph_file::read("glyphs.hex", std::vector<bool>(0x1000000, true),
                                      [&](const formats::glyph_file::Glyph& g) { read.push_back(g); }) >= 0)
            ktdtest::check(formats::glyph_file::compact(read) == text, "a compact file is written as it was read");
        return 0;
    }

    // The whole text: the last glyph of each character counts.
    std::map<std::uint32_t, std::pair<Rows, int>> glyphs;
    bool any = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const Line l = parse(std::string_view(text).substr(at, end - at));
        any |= l.glyph_line;
        if (l.rows) glyphs[l.code] = {*l.rows, l.width};
        at = end + 1;
    }
    ktdtest::check(loaded == any, "loads exactly when the file holds a glyph line");
    if (!loaded) {
        ktdtest::check(why == "not a glyph file", "says why it is no glyph file");
        return 0;
    }

    const machine::BitmapFont& builtin = machine::BitmapFont::builtin();
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const char32_t cp = (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF) ? cp932::to_unicode(byte) : 0;
        const auto it = cp ? glyphs.find(cp) : glyphs.end();
        if (it == glyphs.end()) {
            ktdtest::check(font.single(byte).rows == builtin.single(byte).rows, "a single byte without a glyph keeps its own");
            continue;
        }
        Rows want = it->second.first;
        for (auto& r : want) r = static_cast<std::uint16_t>(r & 0xFF00);
        ktdtest::check(font.single(byte).rows == want && !font.single(byte).placeholder, "a single byte's glyph");
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis::is_lead(static_cast<std::uint8_t>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!sjis::is_trail(static_cast<std::uint8_t>(trail))) continue;
            const char32_t cp = cp932::to_unicode(static_cast<std::uint16_t>(lead << 8 | trail));
            const auto it = cp ? glyphs.find(cp) : glyphs.end();
            const machine::Glyph g = font.dbcs(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            if (it == glyphs.end()) {
                ktdtest::check(g.placeholder, "a double-byte code without a glyph shows the box");
                continue;
            }
            Rows want = it->second.first;
            if (it->second.second == 8)
                for (auto& r : want) r = static_cast<std::uint16_t>(r >> 4);
            ktdtest::check(!g.placeholder && g.rows == want, "a double-byte code's glyph");
        }
    }
    return 0;
}
