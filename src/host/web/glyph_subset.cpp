// Build tool of the page: keeps the glyphs of a Unifont .hex file whose character has a
// Shift-JIS code, so the page carries only the glyphs the program can show, and writes
// them in the compact form BitmapFont reads (half the bytes of the hex lines).
//   ktd-glyphs IN.hex OUT
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "text/cp932.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: ktd-glyphs IN.hex OUT\n", stderr);
        return 2;
    }
    std::vector<bool> wanted(0x110000, false);
    for (unsigned code = 0x20; code <= 0xFFFF; ++code) {
        if (code > 0xFF && (code >> 8) < 0x81) continue;
        if (const char32_t cp = cp932::to_unicode(static_cast<std::uint16_t>(code)); cp != 0 && cp < wanted.size())
            wanted[cp] = true;
    }
    std::ifstream in(argv[1]);
    std::ofstream out(argv[2], std::ios::binary);
    if (!in || !out) {
        std::fprintf(stderr, "ktd-glyphs: cannot read %s or write %s\n", argv[1], argv[2]);
        return 1;
    }
    out << "KTD glyphs 1\n";
    std::string line;
    long kept = 0;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 6) continue;
        unsigned long cp = 0;
        if (std::from_chars(line.data(), line.data() + colon, cp, 16).ptr != line.data() + colon) continue;
        const std::size_t digits = line.size() - colon - 1;
        if (cp >= wanted.size() || !wanted[cp] || (digits != 32 && digits != 64)) continue;
        std::string glyph{static_cast<char>(cp >> 16), static_cast<char>(cp >> 8), static_cast<char>(cp),
                          static_cast<char>(digits / 4)};
        for (std::size_t i = colon + 1; i + 1 < line.size(); i += 2) {
            unsigned byte = 0;
            if (std::from_chars(line.data() + i, line.data() + i + 2, byte, 16).ptr != line.data() + i + 2) break;
            glyph.push_back(static_cast<char>(byte));
        }
        if (glyph.size() != 4 + digits / 2) continue;
        out << glyph;
        ++kept;
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "ktd-glyphs: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("ktd-glyphs: %ld glyphs\n", kept);
    return 0;
}
