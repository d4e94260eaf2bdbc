/*
 * Turns the emulated PC-98's state into pictures and feeds desktop events into it. Composing goes
 * through one template, which paints the shown graphics page and then the text cells over it; the
 * public variants only prepare the colour tables of their pixel format. Input runs the other way:
 * a waiting service gets one host event put into the key queue, the typed text, the mouse or the
 * quit flag, and quitting surfaces as an exception. The services find their machine through one
 * process-wide pointer, which has to be set first.
 */
#include "machine/machine.h"

#include <algorithm>

#include "machine/fonts.h"
#include "machine/services.h"
#include "text/cp932.h"

namespace machine {
namespace {

Machine* g_current = nullptr;

// The text screen's eight digital colours: bit 0 red, bit 1 green, bit 2 blue, in the
// order of ESC [ 30 ... 37 m.
constexpr std::uint32_t kTextColour[8] = {
    0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The graphics library's start-up palette: the PC-98's 16 colours.
constexpr Level3 kDefaultPalette[16] = {
    {0, 0, 0},    {0, 0, 7},    {7, 0, 0},    {7, 0, 7},    {0, 7, 0},    {0, 7, 7},
    {7, 7, 0},    {7, 7, 7},    {4, 4, 4},    {0, 0, 15},   {15, 0, 0},   {15, 0, 15},
    {0, 15, 0},   {0, 15, 15},  {15, 15, 0},  {15, 15, 15},
};

} // namespace

Machine& current() { return *g_current; }
void set_current(Machine* m) { g_current = m; }

Machine::Machine(Host& host)
    : unifont_path(KTD_DEFAULT_UNIFONT),
      script_font_path(KTD_DEFAULT_SCRIPT_FONT),
      host_(&host),
      cells_(static_cast<std::size_t>(kColumns * 25)) {
    for (auto& p : pages_) p.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
    std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette.begin());
    services_ = std::make_unique<Services>(*this);
    services_->console.reset(rows_);
    // The host gets the pointer last, when pages, cells, palette and console exist, because it may
    // compose from it.
    host.attach(*this);
}

Machine::~Machine() {
    if (g_current == this) g_current = nullptr;
}

void Machine::set_text_rows(int rows) {
    // Any value but 20 means 25. The cell store has 25 rows from the start, so switching never
    // resizes it.
    rows_ = rows == 20 ? 20 : 25;
    services_->console.reset(rows_);
}

bool Machine::load_fonts() {
    font_error_.clear();
    // On failure fonts_ keeps its former value, so composing goes on with the earlier fonts or the
    // built-in glyphs.
    const Fonts* f = Fonts::get(unifont_path, script_font_path, &font_error_);
    if (!f) return false;
    fonts_ = f;
    mark_dirty();
    return true;
}

std::string Machine::text_dump_utf8() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) {
            const TextCell& cell = this->cell(c, r);
            std::uint16_t code = cell.byte;
            // A lead byte counts only with its trail byte beside it: 0x88 and 0x9F join to 0x889F
            // and use up both columns. An orphaned half becomes one space, which keeps the later
            // columns in place.
            if (cell.part == 1 && c + 1 < kColumns && this->cell(c + 1, r).part == 2) {
                code = static_cast<std::uint16_t>(cell.byte << 8 | this->cell(c + 1, r).byte);
                ++c;
            } else if (cell.part != 0) {
                line.push_back(' ');   // half a character
                continue;
            }
            if (code < 0x80) {
                line.push_back(static_cast<char>(code < 0x20 ? ' ' : code));
                continue;
            }
            if (const char32_t cp = cp932::to_unicode(code)) cp932::append_utf8(line, cp);
            else line.push_back('?');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out.push_back('\n');
    }
    return out;
}

bool Machine::has_blink() const {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const TextCell& cell = this->cell(c, r);
            // A plain blinking space looks the same in both phases and needs no redraw; a reversed
            // one is a filled box that comes and goes.
            if (cell.attr.blink && (cell.byte != ' ' || cell.attr.reverse)) return true;
        }
    return false;
}

// The picture in any pixel type: `pal` gives the value of each palette entry, `text` that
// of each text colour.
template <typename Pixel>
void Machine::compose_layers(Pixel* out, const Pixel* pal, const Pixel* text, bool blink_on) const {
    const std::uint8_t* src = page(visual_page);
    for (int i = 0; i < kWidth * kHeight; ++i) out[i] = pal[src[i] & 15];

    // Both modes fill the 400 lines: 20 rows of 20 or 25 rows of 16. In the taller cell the
    // 16-line glyph sits 2 lines down, leaving 2 below.
    const int cell_h = rows_ == 20 ? 20 : 16;
    const int top_off = rows_ == 20 ? 2 : 0;
    // Without a glyph file the built-in glyphs still show single-byte text.
    const BitmapFont& font = fonts_ ? fonts_->bitmap() : BitmapFont::builtin();

    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const TextCell& cell = this->cell(c, r);
            const bool pair = cell.part == 1 && c + 1 < kColumns && this->cell(c + 1, r).part == 2;
            const int width = pair ? 16 : 8;
            const int x0 = c * 8;
            const int y0 = r * cell_h;
            // Steps onto the trail cell, after x0 and the attribute were taken from the lead cell;
            // the glyph lookup below reads the trail byte at the new c.
            if (pair) ++c;
            const TextAttr& a = cell.attr;
            if (a.blink && !blink_on) continue;
            const bool blank = !pair && cell.byte == ' ';
            if (blank && !a.reverse) continue;

            Glyph dbcs;
            const Glyph* g = nullptr;
            // The font returns a double-byte glyph by value, so the local keeps it alive while g
            // points to it.
            if (pair) g = &(dbcs = font.dbcs(cell.byte, this->cell(c, r).byte));
            else if (!blank) g = &font.single(cell.byte);

            const Pixel colour = text[a.colour & 7];
            for (int y = 0; y < cell_h; ++y) {
                const int gy = y - top_off;
                const std::uint16_t bits = (g && gy >= 0 && gy < 16) ? g->rows[static_cast<std::size_t>(gy)] : 0;
                Pixel* row = out + (y0 + y) * kWidth + x0;
                // Reverse fills the cell around the glyph and leaves the glyph's own pixels
                // showing the graphics page. A reversed space has no glyph, so its whole cell is
                // filled.
                if (a.reverse) {
                    for (int x = 0; x < width; ++x)
                        if (!(bits & (0x8000u >> x))) row[x] = colour;
                } else if (bits) {
                    for (int x = 0; x < width; ++x)
                        if (bits & (0x8000u >> x)) row[x] = colour;
                }
            }
        }
    }
}

std::uint32_t Machine::palette_rgb(int i) const {
    const Level3& l = palette[static_cast<std::size_t>(i & 15)];
    return static_cast<std::uint32_t>((l.r & 15) * 17) << 16 | static_cast<std::uint32_t>((l.g & 15) * 17) << 8 |
           static_cast<std::uint32_t>((l.b & 15) * 17);
}

void Machine::compose(std::uint32_t* out, bool blink_on) const {
    std::uint32_t pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = palette_rgb(i);
    compose_layers(out, pal, kTextColour, blink_on);
}

void Machine::compose_rgba(std::uint32_t* out, bool blink_on) const {
    const auto rgba = [](std::uint32_t p) {
        // Swaps red and blue and sets alpha: 0x00FF0000 becomes 0xFF0000FF, stored little-endian
        // as FF 00 00 FF.
        return 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    };
    std::uint32_t pal[16], text[8];
    for (int i = 0; i < 16; ++i) pal[i] = rgba(palette_rgb(i));
    for (int i = 0; i < 8; ++i) text[i] = rgba(kTextColour[i]);
    compose_layers(out, pal, text, blink_on);
}

void Machine::compose(std::uint8_t* out, std::array<std::uint32_t, kColours>& colours, bool blink_on) const {
    std::uint8_t pal[16], text[8];
    for (int i = 0; i < 16; ++i) {
        pal[i] = static_cast<std::uint8_t>(i);
        colours[static_cast<std::size_t>(i)] = palette_rgb(i);
    }
    for (int i = 0; i < 8; ++i) {
        // Text colours take indices 16 to 23, apart from the palette's 0 to 15, so red text is 17
        // whatever the palette holds.
        text[i] = static_cast<std::uint8_t>(16 + i);
        colours[static_cast<std::size_t>(16 + i)] = kTextColour[i];
    }
    compose_layers(out, pal, text, blink_on);
}

void Machine::present_if_dirty() {
    if (!dirty_) return;
    // Cleared before presenting, so a change marked during the call is kept for the next one.
    dirty_ = false;
    host().present();
}

void Machine::deliver(const HostEvent& ev) {
    switch (ev.kind) {
    case HostEvent::Kind::key: keys.push_back(ev.keyword); break;
    case HostEvent::Kind::text:
        // Typed text only means something to a console read that is waiting for it.
        if (services_->console.reading()) typed.insert(typed.end(), ev.text.begin(), ev.text.end());
        break;
    case HostEvent::Kind::mouse_move:
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow. At x 630 with a limit of 639, a motion of 20 stops at 639.
        mouse_x = std::clamp(mouse_x + ev.dx, 0, std::max(0, mouse_max_x));
        mouse_y = std::clamp(mouse_y + ev.dy, 0, std::max(0, mouse_max_y));
        break;
    case HostEvent::Kind::mouse_button:
        if (ev.button == 1 || ev.button == 2) mouse_button[ev.button - 1] = ev.down;
        break;
    case HostEvent::Kind::quit: quit_ = true; break;
    case HostEvent::Kind::none: break;
    }
}

void Machine::wait_input() {
    check_quit();
    present_if_dirty();
    HostEvent ev;
    // Takes a single event, which may be only a mouse move, so the caller has to look at its queue
    // again. The check after it lets a quit just delivered throw at once.
    if (host().wait_event(ev, -1)) deliver(ev);
    check_quit();
}

} // namespace machine
