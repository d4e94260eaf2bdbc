// Glyph sources of the emulated machine: the bitmap font of the text screen and of the
// graphics library's default font (GNU Unifont, Japanese variant), and the stroked script
// font (Hershey). Parsed once per process and shared by every machine that names the same
// files.
//
// The bitmap font keeps only what the machine can show: the single-byte characters and
// the Shift-JIS double-byte codes. Printable ASCII is built in, so single-byte text can be
// read even when no glyph file can (the graphics-failure message is such text).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/glyph_file.h"

namespace machine {

// One bitmap glyph, 16 rows. Bit 15 of a row is the leftmost pixel; `width` is 8 for a
// single-byte character and 16 for a double-byte one (narrow double-byte glyphs are
// already centred in the 16-pixel cell).
struct Glyph {
    std::array<std::uint16_t, 16> rows{};
    int width = 8;
    bool placeholder = false;   // no glyph in the font: a visible box stands in
};

// A stroked glyph: polylines in font units, y growing downwards.
struct StrokeGlyph {
    int left = 0, right = 0;
    struct Point { std::int8_t x, y; };
    std::vector<std::vector<Point>> strokes;
};

class BitmapFont {
public:
    // The built-in glyphs only: printable ASCII, a box for everything else.
    BitmapFont();

    // Reads a glyph file (formats/glyph_file.h) in one pass, keeping the glyphs of the
    // machine's codes. False when it cannot be read, holds no glyph at all, is a damaged
    // binary file or has the cells of another code table; `error` then says why.
    bool load(const std::string& path, std::string* error = nullptr);

    const Glyph& single(std::uint8_t byte) const { return single_[byte]; }
    // A lead and trail byte of Shift-JIS; a pair outside the code space or without a
    // glyph gets the box.
    Glyph dbcs(std::uint8_t lead, std::uint8_t trail) const;

    // The font of a machine whose glyph file could not be read.
    static const BitmapFont& builtin();
    // The characters it has built in.
    static constexpr int kFirstBuiltin = 0x20, kLastBuiltin = 0x7E;

    // Every code the machine shows a glyph for, in order: the single bytes 0x20-0x7E and
    // 0xA1-0xDF, and every double-byte code.
    static const std::vector<std::uint16_t>& codes();

    // The glyphs read from the file, by cell (double-byte cells by sjis::double_index):
    // what a glyph file in the cells form holds.
    const formats::glyph_file::Cells& cells() const { return cells_; }

private:
    std::array<Glyph, 256> single_{};
    formats::glyph_file::Cells cells_;
};

class StrokeFont {
public:
    // Reads a Hershey .jhf file (glyphs for ASCII 32 upwards); false when it cannot be
    // read, with the reason in `error`.
    bool load(const std::string& path, std::string* error = nullptr);
    const StrokeGlyph* glyph(std::uint8_t c) const;
    int top() const { return top_; }        // highest point of the letters, font units
    int bottom() const { return bottom_; }  // lowest point (descenders), font units

private:
    bool parse(const std::string& text);
    std::vector<StrokeGlyph> glyphs_;
    int top_ = -16, bottom_ = 16;
};

class Fonts {
public:
    const BitmapFont& bitmap() const { return *bitmap_; }
    const StrokeFont& script() const { return *script_; }

    // The fonts of these two files, parsed on first use; nullptr when one cannot be read,
    // with "FILE: reason" in `error`.
    static const Fonts* get(const std::string& unifont_path, const std::string& script_path,
                            std::string* error = nullptr);

private:
    const BitmapFont* bitmap_ = nullptr;
    const StrokeFont* script_ = nullptr;
};

} // namespace machine
