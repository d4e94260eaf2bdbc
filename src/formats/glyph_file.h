// The bitmap glyph files: GNU Unifont's .hex lines, the compact form of the same glyphs
// (half the bytes), and the cells form that the web page carries: the glyphs already placed
// in the cells of the machine's code table, laid out as the font keeps them, so that loading
// it is a check of its sizes and one block read. One reader takes any; the writers of the
// two binary forms sit beside it.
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
// Cells: the tag kCellsTag; the number of double-byte cells N (at most 65,536), of glyphs G
// and of shared cells A, four bytes each; a bit for each of the 256 single-byte cells and
// then for each of the N double-byte cells (bit 7 of a byte first) that has a glyph of its
// own, those glyphs numbered 1 to G in cell order; A pairs of two bytes, a cell without a
// glyph of its own and the number of an earlier cell's glyph that it shows too (a character
// with more than one code), in cell order; the 16 rows (left 8 pixels) of each marked
// single-byte cell; then the left 8 pixels of the 16 rows of the G glyphs, glyph after
// glyph, then their right 8. All big-endian; unused bits zero.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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
inline constexpr std::string_view kCellsTag = "KTD glyphs 3\n";

// The glyphs of a code table's cells, as a font keeps them.
struct Cells {
    std::array<bool, 256> single_has{};
    std::array<std::array<std::uint8_t, 16>, 256> single_rows{};   // bit 7 the leftmost pixel
    std::vector<std::uint16_t> slot;   // per double-byte cell: 1 + its glyph's index, 0 none
    std::size_t glyphs = 0;
    // The left 8 pixels of the 16 rows of every glyph, then the right 8: 32 * glyphs bytes.
    // Not null once a cells file was read, even one without glyphs.
    std::unique_ptr<std::uint8_t[]> rows;

    std::uint16_t row(std::size_t glyph, std::size_t y) const {
        return static_cast<std::uint16_t>(rows[16 * glyph + y] << 8 | rows[16 * (glyphs + glyph) + y]);
    }
};

// Reads the file at `path` in one pass, in file order: `take` gets each glyph whose code
// is marked in `wanted` (a .hex line whose bits are not all hexadecimal digits gives
// nothing); `wanted` is asked for once, at the first glyph of a file by character, so that
// a reader of the cells form never builds it. A file in the cells form goes whole into
// `*cells`, and is refused when `cells` is null. Returns the number of glyph lines,
// compact entries or glyphs and single-byte cells, wanted or not; -1 when the file cannot
// be read or is a cut or otherwise damaged binary file (refused whole, nothing taken),
// with the reason in `error`.
long read(const std::string& path, const std::function<const std::vector<bool>&()>& wanted,
          const std::function<void(const Glyph&)>& take, std::string* error = nullptr, Cells* cells = nullptr);
inline long read(const std::string& path, const std::vector<bool>& wanted, const std::function<void(const Glyph&)>& take,
                 std::string* error = nullptr) {
    return read(path, [&]() -> const std::vector<bool>& { return wanted; }, take, error);
}

// The compact file of `glyphs`, tag included, in their order.
std::string compact(const std::vector<Glyph>& glyphs);

// The cells file of `cells`, tag included. Glyphs that no cell shows are left out, and the
// rest numbered in the order of the first cell that shows each.
std::string by_cells(const Cells& cells);

} // namespace formats::glyph_file
