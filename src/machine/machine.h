// The emulated PC-98: one Machine object holds everything the program's services act on.
//
//   graphics   two pages of 640 x 400 palette indices (shown page, drawn-on page) and a
//              16-entry palette of red/green/blue levels 0-15 (a level L shows as 17*L)
//   text       80 x 20 cells (80 x 25 after textmode(0)), one Shift-JIS byte and one
//              attribute per cell, a double-byte character over two cells; cursor, window
//   input      the keyboard queue of key words (key code << 8 | character), typed text
//              for the console line editor, the mouse (buttons, clamped virtual position)
//   sound      the beeper (tone on/off at a frequency) and the console bell
//   clock      the host's clock (virtual in the headless host)
//
// The program never sees this class: it calls the free functions of gfx/graphics.h and
// input/pc98.h, which act on the current machine. Hosts and tests use it directly.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "machine/host.h"

namespace machine {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int kColumns = 80;

// Thrown at the program's next input request once the host reported quit; the entry
// routine catches it and ends the run as a normal end would.
struct QuitRequest {};

// Thrown to end the process with a status from deep inside the program (the graphics-
// failure message ends the run with status 1); the entry routine turns it into the exit.
struct ProgramExit {
    int status = 0;
};

struct Level3 {
    std::uint8_t r = 0, g = 0, b = 0; // 0-15 each
};

// Text attribute of a cell.
struct TextAttr {
    std::uint8_t colour = 7;  // 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white
    bool reverse = false;     // "background" colours: the cell is filled, glyph pixels clear
    bool blink = false;
    bool operator==(const TextAttr&) const = default;
};

struct TextCell {
    std::uint8_t byte = ' ';
    TextAttr attr{};
    std::uint8_t part = 0;    // 0 single-byte, 1 lead byte of a double-byte char, 2 trail byte
};

class Fonts;

class Machine {
public:
    explicit Machine(Host& host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host() { return *host_; }

    // ---- graphics plane -------------------------------------------------------------
    std::uint8_t* page(int p) { return pages_[p & 1].data(); }
    const std::uint8_t* page(int p) const { return pages_[p & 1].data(); }
    int visual_page = 0;
    int active_page = 0;
    std::array<Level3, 16> palette{};

    // ---- text screen ----------------------------------------------------------------
    int text_rows() const { return rows_; }
    void set_text_rows(int rows);                 // 20 or 25; clears the screen
    TextCell& cell(int col0, int row0) { return cells_[row0 * kColumns + col0]; }
    const TextCell& cell(int col0, int row0) const { return cells_[row0 * kColumns + col0]; }
    std::string text_dump_utf8() const;           // one line per row, trailing blanks removed

    // ---- picture --------------------------------------------------------------------
    // The shown page through the palette, then the text layer. `out` holds 640*400
    // pixels 0x00RRGGBB. Blinking cells show when `blink_on`.
    void compose(std::uint32_t* out, bool blink_on) const;
    // The same picture in a quarter of the memory: one byte a pixel, an index into
    // `colours` (the 16 palette entries, then the 8 text colours, as 0x00RRGGBB).
    static constexpr int kColours = 24;
    void compose(std::uint8_t* out, std::array<std::uint32_t, kColours>& colours, bool blink_on) const;
    // The same picture in a canvas's byte order: each pixel the bytes red, green, blue,
    // 255 (on a little-endian machine, as the page's WebAssembly is).
    void compose_rgba(std::uint32_t* out, bool blink_on) const;
    bool has_blink() const;
    void mark_dirty() { dirty_ = true; }
    // Present the picture if anything changed since the last present.
    void present_if_dirty();

    // ---- input ------------------------------------------------------------------------
    // Applies one host event to the machine's input state (queues, mouse, quit flag).
    void deliver(const HostEvent& ev);
    // Called by every input request that found the queues empty: presents the picture
    // and waits in the host for the next event, which it delivers. Throws QuitRequest
    // once the host has reported quit.
    void wait_input();
    bool quit_requested() const { return quit_; }
    void check_quit() const { if (quit_) throw QuitRequest{}; }

    std::deque<std::uint16_t> keys;               // the keyboard queue
    std::deque<char> typed;                       // typed text waiting for the line editor
                                                  // (text delivered while no console read
                                                  // is waiting is dropped)

    bool mouse_present = false;
    int mouse_x = 0, mouse_y = 0;                 // virtual position, clamped to the range
    int mouse_max_x = 639, mouse_max_y = 399;
    bool mouse_button[2] = {false, false};

    // ---- fonts ----------------------------------------------------------------------
    std::string unifont_path;                     // defaults: the Debian paths
    std::string script_font_path;
    const Fonts* fonts() const { return fonts_; }
    bool load_fonts();                            // false when a font file cannot be read,
    const std::string& font_error() const { return font_error_; }   // which and why

    // Implementation state of the services (graphics-library state, console state);
    // owned here so that a new Machine starts from a clean state.
    struct Services;
    Services& services() { return *services_; }

private:
    template <typename Pixel>
    void compose_layers(Pixel* out, const Pixel* pal, const Pixel* text, bool blink_on) const;
    std::uint32_t palette_rgb(int i) const;

    Host* host_;
    std::array<std::vector<std::uint8_t>, 2> pages_;
    std::vector<TextCell> cells_;
    int rows_ = 25;
    bool dirty_ = true;
    bool quit_ = false;
    const Fonts* fonts_ = nullptr;
    std::string font_error_;
    std::unique_ptr<Services> services_;
};

// The machine the free service functions act on. The entry routine and every test that
// drives the program set it; it is not owned here.
Machine& current();
void set_current(Machine* m);

} // namespace machine
