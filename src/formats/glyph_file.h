// The bitmap glyph files: GNU Unifont's .hex lines, and the compact form of the same glyphs
// that the web page carries (half the bytes). One reader takes either; the writer of the
// compact form sits beside it.
//
// .hex: a line "CODE:BITS", CODE one to six hexadecimal digits, BITS 32 of them (8 pixels
// wide) or 64 (16 wide), 16 rows; blanks and a CR may end the line. Other lines, and lines
// longer than 64 KiB, are no glyph lines.
// Compact: the tag kCompactTag, the number of glyphs in four bytes, each glyph's code as
// its difference from the code before it (from 0 for the first, modulo 2^24) in three
// bytes and its width (8 or 16) in one; then the left 8 pixels of the 16 rows of every
// glyph, glyph after glyph, then the right 8 of every 16-wide glyph. All big-endian. Alike
// bytes sit together so that the page's gzip packs them a quarter smaller than glyph by
// glyph.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace formats::glyph_file {

// Bit 15 of a row is the leftmost pixel; an 8-wide glyph uses the high byte.
using Rows = std::array<std::uint16_t, 16>;

struct Glyph {
    std::uint32_t code = 0;   // the Unicode character
    int width = 8;            // 8 or 16
    Rows rows{};
};

inline constexpr std::string_view kCompactTag = "KTD glyphs 2\n";

// Reads the file at `path` in one pass, in file order: `take` gets each glyph whose code
// is marked in `wanted` (a .hex line whose bits are not all hexadecimal digits gives
// nothing). Returns the number of glyph lines or compact
// entries, wanted or not; -1 when the file cannot be read or is a cut or otherwise damaged
// compact file (refused whole, nothing taken), with the reason in `error`.
long read(const std::string& path, const std::vector<bool>& wanted, const std::function<void(const Glyph&)>& take,
          std::string* error = nullptr);

// The compact file of `glyphs`, tag included, in their order.
std::string compact(const std::vector<Glyph>& glyphs);

} // namespace formats::glyph_file
