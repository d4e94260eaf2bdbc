// The bitmap glyph files: GNU Unifont's .hex lines, and the compact form of the same glyphs
// that the web page carries (half the bytes). One reader takes either; the writer of the
// compact form sits beside it.
//
// .hex: a line "CODE:BITS", CODE one to six hexadecimal digits, BITS 32 of them (8 pixels
// wide) or 64 (16 wide), 16 rows; blanks and a CR may end the line. Other lines, and lines
// longer than 64 KiB, are no glyph lines.
// Compact: the tag kCompactTag, then each glyph as its code in three bytes, its width
// (8 or 16) in one and its 16 rows (one byte each when 8 wide, else two), big-endian.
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

inline constexpr std::string_view kCompactTag = "KTD glyphs 1\n";

// Reads the file at `path` in one pass, in file order: `take` gets each glyph whose code
// is marked in `wanted` (a .hex line whose bits are not all hexadecimal digits gives
// nothing). Returns the number of glyph lines or compact
// entries, wanted or not; -1 when the file cannot be read or is a cut or otherwise damaged
// compact file (refused whole, nothing taken after the damage), with the reason in `error`.
long read(const std::string& path, const std::vector<bool>& wanted, const std::function<void(const Glyph&)>& take,
          std::string* error = nullptr);

// Appends one glyph in the compact form (after the tag, which the writer puts first).
void append_compact(std::string& out, const Glyph& g);

} // namespace formats::glyph_file
