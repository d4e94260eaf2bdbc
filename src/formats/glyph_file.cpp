/*
 * Reads 16-row bitmap glyphs from a file in one of three forms and builds the two binary forms.
 * read tells the form by the opening tag and passes the open file to the matching reader, which
 * returns the number of glyphs found, or -1 through fail. The compact and hex readers hand wanted
 * glyphs to a callback one at a time; the cells reader fills a whole Cells instead. compact and
 * by_cells produce the layouts that read_compact and read_cells take apart, so each pair must
 * change together.
 */
#include "formats/glyph_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace formats::glyph_file {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Hex digit values; 0xFF for anything else.
constexpr std::array<std::uint8_t, 256> kHex = [] {
    std::array<std::uint8_t, 256> t{};
    // 0xFF has bits above the low four, so a bad digit shows as a value over 15, even after many
    // values are ORed together.
    t.fill(0xFF);
    for (int c = 0; c < 10; ++c) t[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        t[static_cast<std::size_t>('A' + c)] = static_cast<std::uint8_t>(10 + c);
        t[static_cast<std::size_t>('a' + c)] = static_cast<std::uint8_t>(10 + c);
    }
    return t;
}();

unsigned hex(char c) { return kHex[static_cast<unsigned char>(c)]; }

// One glyph line: its code, and its bits, which are checked only when the glyph is wanted
// (rows_of).
struct HexLine {
    std::uint32_t code = 0;
    // Points into the reader's buffer, so it holds only until that buffer is moved or refilled.
    const char* bits = nullptr;
    int width = 0;
};

// Takes one to six hex digits, a colon, and 32 or 64 characters, which at four pixels a digit make
// 16 rows of 8 or 16 pixels. "0041:" with 32 digits gives code 0x41 and width 8. `out` is set only
// on success.
bool parse_line(const char* p, const char* end, HexLine& out) {
    while (end > p && (end[-1] == '\r' || end[-1] == ' ')) --end;
    std::uint32_t code = 0;
    int digits = 0;
    for (; p < end && *p != ':'; ++p, ++digits) {
        const unsigned h = hex(*p);
        if (h > 15 || digits == 6) return false;
        code = code << 4 | h;
    }
    if (digits == 0 || p == end) return false;
    ++p;
    const auto n = end - p;
    if (n != 32 && n != 64) return false;
    out = {code, p, n == 32 ? 8 : 16};
    return true;
}

bool rows_of(const HexLine& l, Rows& rows) {
    const int per_row = l.width / 4;
    const char* p = l.bits;
    unsigned bad = 0;
    for (auto& row : rows) {
        unsigned v = 0;
        for (int k = 0; k < per_row; ++k) {
            const unsigned h = hex(*p++);
            // Gathers all digits for one test at the end. When that fails, `rows` has already been
            // overwritten.
            bad |= h;
            v = v << 4 | (h & 15);
        }
        // Narrow rows sit in the high byte: the digits 3C become 0x3C00.
        row = static_cast<std::uint16_t>(l.width == 8 ? v << 8 : v);
    }
    return bad <= 15;
}

// Returns -1 so that a reader can fail in one statement; `error` may be null.
long fail(std::string* error, const char* why) {
    if (error) *error = why;
    return -1;
}

std::uint32_t be(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// Bit 0 is the top bit of the first byte, as by_cells sets them.
bool bit(const unsigned char* bits, std::size_t i) { return bits[i / 8] >> (7 - i % 8) & 1; }

// Each form is read by a function of its own, kept out of line: the page compiles a
// function at its first call, and so compiles only the reader of its own form.

// The cells form, after its tag. Every count is checked against the bytes before anything
// is kept; the glyphs' rows, the bulk of the file, are read straight into their place.
[[gnu::noinline]] long read_cells(std::FILE* f, Cells& out, std::string* error) {
    const auto damaged = [&] { return fail(error, "damaged glyph file"); };
    const auto get = [&](void* to, std::size_t n) { return std::fread(to, 1, n, f) == n; };
    unsigned char head[12];
    if (!get(head, sizeof head)) return damaged();
    const std::uint32_t cells = be(head, 4), glyphs = be(head + 4, 4), shared = be(head + 8, 4);
    // Testing `glyphs > cells` first keeps the subtraction from wrapping. The limit on cells lets
    // a cell number fit the two bytes it has in a pair.
    if (cells > 0x10000 || glyphs > cells || shared > cells - glyphs) return damaged();

    // 32 bytes with a bit for each single-byte code, then a bit per cell, then 4 bytes for each
    // pair of a cell and the glyph it shares.
    const std::size_t bitmap_size = 32 + (cells + 7) / 8;
    std::vector<unsigned char> meta(bitmap_size + 4 * std::size_t{shared});
    if (!get(meta.data(), meta.size())) return damaged();
    const unsigned char* single_bits = meta.data();
    const unsigned char* double_bits = single_bits + 32;
    const unsigned char* pairs = single_bits + bitmap_size;
    // The unused bits of the last byte must be zero. With 10 cells these are the low six, 0xFF >>
    // 2.
    if (cells % 8 && double_bits[cells / 8] & (0xFF >> cells % 8)) return damaged();

    Cells c;
    c.slot.assign(cells, 0);
    c.glyphs = glyphs;
    std::uint32_t numbered = 0, next_shared = 0;
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        // A set bit gives the cell the next glyph in the file. Slots count from 1, as 0 means no
        // glyph.
        if (bit(double_bits, cell)) {
            if (++numbered > glyphs) return damaged();
            c.slot[cell] = static_cast<std::uint16_t>(numbered);
        } else if (next_shared < shared && be(pairs + 4 * next_shared, 2) == cell) {
            const std::uint32_t of = be(pairs + 4 * next_shared + 2, 2);
            if (of == 0 || of > numbered) return damaged();   // only a glyph of an earlier cell
            c.slot[cell] = static_cast<std::uint16_t>(of);
            ++next_shared;
        }
    }
    // A pair that is out of order, or names a cell with a glyph of its own, is never reached
    // above, so next_shared stays short and the file is refused here.
    if (numbered != glyphs || next_shared != shared) return damaged();

    std::size_t singles = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        c.single_has[b] = bit(single_bits, b);
        singles += c.single_has[b];
    }
    std::vector<unsigned char> single_rows(16 * singles);
    c.rows = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[32 * std::size_t{glyphs}]);   // not zeroed: read over
    // The file must also end right after the rows: one byte more counts as damage.
    if (!get(single_rows.data(), single_rows.size()) || !get(c.rows.get(), 32 * std::size_t{glyphs}) ||
        std::fgetc(f) != EOF)
        return std::ferror(f) ? fail(error, std::strerror(errno)) : damaged();
    const unsigned char* r = single_rows.data();
    for (std::size_t b = 0; b < 256; ++b)
        if (c.single_has[b]) {
            std::memcpy(c.single_rows[b].data(), r, 16);
            r += 16;
        }
    // Only now is `out` touched, so a failed read leaves it as it was.
    out = std::move(c);
    return static_cast<long>(glyphs + singles);
}

// Whether a character's glyph is wanted; the set is asked for at the first glyph.
class Want {
public:
    explicit Want(const std::function<const std::vector<bool>&()>& by) : by_(by) {}
    bool operator()(std::uint32_t code) {
        // Asked for at most once. Only a pointer is kept, so the set must stay in place while the
        // file is read.
        if (!set_) set_ = &by_();
        // Codes past the end of the set are not wanted.
        return code < set_->size() && (*set_)[code];
    }

private:
    const std::function<const std::vector<bool>&()>& by_;
    const std::vector<bool>* set_ = nullptr;
};

[[gnu::noinline]] long read_compact(std::FILE* f, Want& want, const std::function<void(const Glyph&)>& take,
                                    std::string* error) {
    // The compact file is small: read whole, then parsed from memory.
    std::string data;
    std::array<char, 1 << 16> chunk;
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f)) data.append(chunk.data(), n);
    if (std::ferror(f)) return fail(error, std::strerror(errno));
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const auto be_at = [&](std::size_t at, int n) { return be(p + at, n); };
    // Each glyph takes at least 4 + 16 bytes; every width and the size are checked
    // before any glyph is taken.
    const std::size_t count = data.size() >= 4 ? be_at(0, 4) : 0;
    // Dividing the size instead of multiplying the count means a huge count cannot overflow.
    if (data.size() < 4 || count > (data.size() - 4) / 20) return fail(error, "damaged glyph file");
    std::size_t wide = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned width = p[4 + 4 * i + 3];
        if (width != 8 && width != 16) return fail(error, "damaged glyph file");
        wide += width == 16;
    }
    // A wide glyph has 16 bytes more for its right half. Two glyphs, one of them wide, make 4 + 40
    // + 16 = 60 bytes.
    if (data.size() != 4 + 20 * count + 16 * wide) return fail(error, "damaged glyph file");
    const unsigned char* left = p + 4 + 4 * count;
    const unsigned char* right = left + 16 * count;
    std::uint32_t code = 0;
    long glyphs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each code is stored as the difference from the one before, modulo 2^24, so codes may
        // also go down: 0x41 after 0x50 is stored as 0xFFFFF1.
        code = (code + be_at(4 + 4 * i, 3)) & 0xFFFFFF;
        const int width = p[4 + 4 * i + 3];
        const unsigned char* l = left + 16 * i;
        const unsigned char* r = width == 16 ? right : nullptr;
        // Before the test for wanted glyphs, as a skipped wide glyph has a right half to step over
        // too.
        if (width == 16) right += 16;
        ++glyphs;
        if (!want(code)) continue;
        Glyph g{code, width, {}};
        for (std::size_t y = 0; y < 16; ++y)
            g.rows[y] = static_cast<std::uint16_t>(l[y] << 8 | (r ? r[y] : 0));
        take(g);
    }
    return glyphs;
}

[[gnu::noinline]] long read_hex(std::FILE* f, Want& want, const std::function<void(const Glyph&)>& take,
                                std::string* error) {
    // One pass in fixed-size chunks; a line longer than a chunk is no glyph line.
    std::vector<char> buf(1 << 16);
    std::size_t have = 0;
    bool skipping = false;   // inside an overlong line
    long glyphs = 0;
    for (;;) {
        // Reads on behind the unfinished line kept from the last round. `have` is below the buffer
        // size here, so 0 bytes mean the end or an error, not a full buffer.
        const std::size_t n = std::fread(buf.data() + have, 1, buf.size() - have, f);
        const bool eof = n == 0;
        have += n;
        const char* p = buf.data();
        const char* end = buf.data() + have;
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!nl) {
                if (!eof) break;
                nl = end;   // the last line without a line end
            }
            HexLine l;
            if (!skipping && p < nl && parse_line(p, nl, l)) {
                // Counts each well-formed line, even when the glyph is not wanted or its digits
                // turn out bad.
                ++glyphs;
                if (Glyph g{l.code, l.width, {}}; want(l.code) && rows_of(l, g.rows)) take(g);
            }
            // The line end just found also closes an overlong line, so the next line is parsed
            // again.
            skipping = false;
            p = nl == end ? end : nl + 1;
            if (p == end) break;
        }
        have = static_cast<std::size_t>(end - p);
        if (eof) break;
        if (have == buf.size()) {   // no line end in a whole chunk
            have = 0;
            skipping = true;
        } else {
            // Brings the unfinished line to the front; the two ranges may overlap.
            std::memmove(buf.data(), p, have);
        }
    }
    if (std::ferror(f)) return fail(error, std::strerror(errno));
    return glyphs;
}

// Appends the `n` low bytes of `v`, big-endian: the binary forms' numbers.
void put_be(std::string& to, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) to += static_cast<char>(v >> 8 * i & 0xFF);
}

} // namespace

long read(const std::string& path, const std::function<const std::vector<bool>&()>& wanted,
          const std::function<void(const Glyph&)>& take, std::string* error, Cells* cells) {
    FilePtr f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return fail(error, std::strerror(errno));
    char tag[kCompactTag.size()] = {};
    const std::size_t tag_read = std::fread(tag, 1, sizeof tag, f.get());
    static_assert(kCellsTag.size() == kCompactTag.size());
    // A file shorter than a tag gives a shorter string, which equals neither tag and goes to the
    // hex reader.
    const std::string_view seen(tag, tag_read);
    if (seen == kCellsTag) {
        if (!cells) return fail(error, "glyph file by cells, not by character");
        return read_cells(f.get(), *cells, error);
    }
    Want want(wanted);
    if (seen == kCompactTag) return read_compact(f.get(), want, take, error);
    // The hex form has no tag, so the bytes just read are part of its first line.
    std::rewind(f.get());
    return read_hex(f.get(), want, take, error);
}

std::string compact(const std::vector<Glyph>& glyphs) {
    std::string out(kCompactTag);
    put_be(out, static_cast<std::uint32_t>(glyphs.size()), 4);
    std::uint32_t code = 0;
    for (const Glyph& g : glyphs) {
        // Wraps for a falling code; read_compact undoes it with the same mask.
        put_be(out, (g.code - code) & 0xFFFFFF, 3);
        out += static_cast<char>(g.width);
        code = g.code;
    }
    for (const Glyph& g : glyphs)
        for (const std::uint16_t row : g.rows) out += static_cast<char>(row >> 8);
    for (const Glyph& g : glyphs)
        if (g.width == 16)
            for (const std::uint16_t row : g.rows) out += static_cast<char>(row & 0xFF);
    return out;
}

std::string by_cells(const Cells& cells) {
    const std::size_t n = cells.slot.size();
    // read_cells numbers glyphs by the first cell that uses them, so slots are renumbered that
    // way. Slots 5, 0, 2, 5 become 1, 0, 2, 1: cells 0 and 2 get a bit, and cell 3 a pair naming
    // glyph 1. Glyphs that no cell uses are dropped.
    std::vector<std::uint16_t> number(cells.glyphs + 1, 0);   // by old slot: the new one
    std::vector<std::uint16_t> order;                          // by new number - 1: the old slot
    std::vector<unsigned char> bits(32 + (n + 7) / 8, 0);
    std::string pairs;
    for (std::size_t b = 0; b < 256; ++b)
        if (cells.single_has[b]) bits[b / 8] |= static_cast<unsigned char>(0x80 >> b % 8);
    std::uint32_t shared = 0;
    for (std::size_t cell = 0; cell < n; ++cell) {
        const std::uint16_t s = cells.slot[cell];
        if (s == 0) continue;
        if (number[s] == 0) {
            order.push_back(s);
            number[s] = static_cast<std::uint16_t>(order.size());
            bits[32 + cell / 8] |= static_cast<unsigned char>(0x80 >> cell % 8);
        } else {
            put_be(pairs, static_cast<std::uint32_t>(cell), 2);
            put_be(pairs, number[s], 2);
            ++shared;
        }
    }
    std::string out(kCellsTag);
    for (const std::size_t v : {n, order.size(), std::size_t{shared}}) put_be(out, static_cast<std::uint32_t>(v), 4);
    out.append(bits.begin(), bits.end());
    out += pairs;
    for (std::size_t b = 0; b < 256; ++b)
        if (cells.single_has[b]) out.append(cells.single_rows[b].begin(), cells.single_rows[b].end());
    // The left halves of all glyphs come first, then the right halves, both in the new order. With
    // 10 glyphs, the right half of old slot 3 starts at 16 * (10 + 3 - 1) = 192.
    for (const std::size_t half : {0, 1})
        for (const std::uint16_t s : order)
            for (std::size_t y = 0; y < 16; ++y)
                out += static_cast<char>(cells.rows[16 * (half * cells.glyphs + s - 1u) + y]);
    return out;
}

} // namespace formats::glyph_file
