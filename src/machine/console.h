// The machine's console: the text screen's cursor, window and attributes, the parser of
// the console stream (ESC [ ... m, BEL, CR, LF, Shift-JIS pairs), the conio-style window
// output, and the line editor behind the console input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace machine {

class Console {
public:
    explicit Console(Machine& m) : m_(m) {}

    // A fresh screen of `rows` rows: all blank, full-screen window, cursor home, normal
    // attributes.
    void reset(int rows);

    // Cursor, 0-based on the full screen. The column may be one past the right edge of the
    // area last written: the wrap happens when the next character comes.
    int cx = 0, cy = 0;
    // Text window of the conio functions, 0-based inclusive.
    int win_l = 0, win_t = 0, win_r = kColumns - 1, win_b = 24;
    TextAttr attr{};        // attribute of the console stream (ESC [ ... m)
    TextAttr conio_attr{};  // attribute of cputs (textcolor)
    long bells = 0;         // BEL characters seen, for whoever logs them

    // ---- the console stream ----
    void stream_byte(std::uint8_t b);

    // ---- conio ----
    bool gotoxy(int x, int y);       // window-relative, 1-based; false (ignored) outside
    void clear_window();
    void set_window(int left, int top, int right, int bottom);   // 1-based, inclusive
    void cputs(const char* s);

    // ---- line editor ----
    // True while a console read is waiting for typed text; host text arriving at any
    // other time is dropped, so stray typing never leaks into a later prompt.
    bool reading() const { return reading_; }
    // Edits one line on the screen and returns it with its '\n'.
    std::string read_line();

    static constexpr std::size_t kMaxLine = 126;   // bytes, as DOS buffered input

private:
    struct Area { int l, t, r, b; };
    Area screen() const { return {0, 0, kColumns - 1, m_.text_rows() - 1}; }
    Area window_area() const { return {win_l, win_t, win_r, win_b}; }

    // Writes one character (1 or 2 bytes) at the cursor inside `a`, wrapping first when
    // it does not fit on the line. Returns the cell it went to.
    void put(const std::uint8_t* bytes, int n, TextAttr at, const Area& a, int* col = nullptr, int* row = nullptr);
    void newline(const Area& a);
    void scroll(const Area& a);
    void set_cell(int col, int row, std::uint8_t byte, TextAttr at, std::uint8_t part);
    void repair_row(int row);        // no half of a double-byte pair left alone
    void csi(char final);
    void sgr();

    Machine& m_;
    int esc_ = 0;                    // 0 text, 1 after ESC, 2 inside ESC [
    std::string params_;
    int pending_lead_ = -1;
    long scrolls_ = 0;               // screen scrolls so far (the line editor follows them)
    bool reading_ = false;
};

} // namespace machine
