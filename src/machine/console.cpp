/*
 * Turns bytes into cells of the text screen and typed input into lines. Two writers, stream_byte
 * over the full screen and cputs inside the conio window, share one cursor and meet in put, which
 * wraps, scrolls through newline and keeps double-byte pairs whole. read_line echoes through put
 * as well; ConsoleOut feeds stream_byte and ConsoleIn hands out what read_line returns. The escape
 * state, its parameters and a pending lead byte outlive a call, so a sequence or pair may arrive
 * split over several writes.
 */
#include "machine/console.h"
#include "machine/console_io.h"

#include <algorithm>
#include <string_view>

#include "text/sjis.h"

namespace machine {
namespace {

constexpr std::uint16_t kKeyBS = 0x0E;
constexpr std::uint16_t kKeyReturn = 0x1C;

// A reset that undoes itself however the edit ends (a quit unwinds through it).
struct Flag {
    bool& f;
    explicit Flag(bool& flag) : f(flag) { f = true; }
    ~Flag() { f = false; }
};

} // namespace

// Blanks all 25 rows even when rows is smaller; rows only sets the bottom of the window. scrolls_
// runs on, since read_line uses nothing but differences of it.
void Console::reset(int rows) {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < kColumns; ++c) m_.cell(c, r) = TextCell{};
    cx = cy = 0;
    win_l = 0; win_t = 0; win_r = kColumns - 1; win_b = rows - 1;
    attr = TextAttr{};
    conio_attr = TextAttr{};
    esc_ = 0;
    params_.clear();
    // A lead byte held from before the reset would otherwise pair with the first byte after it.
    pending_lead_ = -1;
    m_.mark_dirty();
}

// part is 0 for a single-byte character, 1 for the lead and 2 for the trail of a double-byte one.
void Console::set_cell(int col, int row, std::uint8_t byte, TextAttr at, std::uint8_t part) {
    m_.cell(col, row) = TextCell{byte, at, part};
}

// Run after a change that may have cut pairs. If a pair lay in columns 9 and 10 and column 10 was
// blanked, cell 9 is a lead with no trail behind it and becomes a space; its attribute stays.
void Console::repair_row(int row) {
    for (int c = 0; c < kColumns; ++c) {
        TextCell& cell = m_.cell(c, row);
        if (cell.part == 1 && (c + 1 >= kColumns || m_.cell(c + 1, row).part != 2)) {
            cell.byte = ' ';
            cell.part = 0;
        } else if (cell.part == 2 && (c == 0 || m_.cell(c - 1, row).part != 1)) {
            cell.byte = ' ';
            cell.part = 0;
        } else if (cell.part == 1) {
            ++c;   // its trail is fine
        }
    }
}

// Rows are copied from the top down, so each source row is read before it is overwritten.
void Console::scroll(const Area& a) {
    for (int r = a.t; r < a.b; ++r)
        for (int c = a.l; c <= a.r; ++c) m_.cell(c, r) = m_.cell(c, r + 1);
    for (int c = a.l; c <= a.r; ++c) m_.cell(c, a.b) = TextCell{};
    // The edge of a narrow window can split a pair, so the repair covers the full row, including
    // halves outside the area.
    for (int r = a.t; r <= a.b; ++r) repair_row(r);
    ++scrolls_;
    m_.mark_dirty();
}

// At the bottom edge the text moves up instead of the cursor moving down.
void Console::newline(const Area& a) {
    cx = a.l;
    if (cy >= a.b) {
        scroll(a);
        cy = a.b;
    } else {
        ++cy;
    }
}

// The wrap is delayed: with a.r = 79, a single byte at column 79 is written and leaves cx at 80,
// and only the next character moves to a new line. A full bottom line therefore does not scroll by
// itself. A pair at column 79 would need column 80, so it wraps whole.
void Console::put(const std::uint8_t* bytes, int n, TextAttr at, const Area& a, int* col, int* row) {
    // A cursor left outside the area (by the other kind of output) starts at its edge.
    cx = std::clamp(cx, a.l, a.r + 1);
    cy = std::clamp(cy, a.t, a.b);
    if (cx + n - 1 > a.r) {
        if (n == 2 && a.l == a.r) return;   // a one-column window cannot hold it
        newline(a);
    }
    // Overwriting half of a double-byte character blanks its other half.
    for (int c = cx; c < cx + n; ++c) {
        const TextCell& old = m_.cell(c, cy);
        // Only the outer halves need blanking, as those inside the written cells are replaced
        // anyway. A pair written at columns 4 and 5 over old pairs at 3-4 and 5-6 blanks columns 3
        // and 6.
        if (old.part == 1 && c == cx + n - 1 && c + 1 < kColumns) set_cell(c + 1, cy, ' ', old.attr, 0);
        if (old.part == 2 && c == cx && c > 0) set_cell(c - 1, cy, ' ', old.attr, 0);
    }
    // Taken after the wrap, so the line editor learns where the character really landed.
    if (col) *col = cx;
    if (row) *row = cy;
    if (n == 2) {
        set_cell(cx, cy, bytes[0], at, 1);
        set_cell(cx + 1, cy, bytes[1], at, 2);
    } else {
        set_cell(cx, cy, bytes[0], at, 0);
    }
    cx += n;
    m_.mark_dirty();
}

// ---- the console stream ----------------------------------------------------------------

void Console::stream_byte(std::uint8_t b) {
    // For ESC [ 3 1 m the state goes 0, 1, 2, params_ gathers "31", and the 'm' returns the state
    // to 0 and calls csi.
    if (esc_ == 1) {
        if (b == '[') {
            esc_ = 2;
            params_.clear();
            return;
        }
        esc_ = 0;
        if (b == '*') {   // the PC-98 console's clear-screen
            for (int r = 0; r < m_.text_rows(); ++r)
                for (int c = 0; c < kColumns; ++c) m_.cell(c, r) = TextCell{};
            cx = cy = 0;
            m_.mark_dirty();
            return;
        }
        // Not a sequence we know: the ESC is dropped and the byte is ordinary text.
    } else if (esc_ == 2) {
        if (b >= 0x40 && b <= 0x7E) {
            esc_ = 0;
            csi(static_cast<char>(b));
        } else if (b >= 0x20 && b <= 0x3F && params_.size() < 32) {
            // Past 32 parameter bytes the rest are swallowed, and the sequence still ends normally
            // at its final byte.
            params_.push_back(static_cast<char>(b));
        } else if (b < 0x20 || b > 0x7E) {
            esc_ = 0;   // a broken sequence ends at the first byte that cannot be in it
        }
        return;
    }

    const Area a = screen();
    if (pending_lead_ >= 0) {
        const std::uint8_t lead = static_cast<std::uint8_t>(pending_lead_);
        pending_lead_ = -1;
        if (sjis::is_trail(b)) {
            const std::uint8_t pair[2] = {lead, b};
            put(pair, 2, attr, a);
            return;
        }
        // b is not used up here: it goes on to the switch, so a line end after a lone lead still
        // takes effect.
        put(&lead, 1, attr, a);   // a lone lead byte shows as what it is
    }

    switch (b) {
    case 0x1B: esc_ = 1; return;
    case 0x07:
        ++bells;
        m_.host().bell();
        return;
    case '\r': cx = 0; return;
    case '\n':
        cy = std::clamp(cy, a.t, a.b);
        // newline also returns to column 0, so a bare LF starts a fresh line here, while cputs
        // keeps the column.
        newline(a);
        return;
    default: break;
    }
    if (b < 0x20 || b == 0x7F) return;
    if (sjis::is_lead(b)) {
        // Nothing is shown until the next byte tells whether this one starts a pair.
        pending_lead_ = b;
        return;
    }
    put(&b, 1, attr, a);
}

void Console::csi(char final) {
    if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;   // private modes
    // A missing number counts as 0: no parameters give {0} and ";5" gives {0, 5}. p is thus never
    // empty and p[0] can be read unchecked. The cap of 9999 keeps a long run of digits from
    // overflowing v.
    std::vector<int> p;
    int v = 0;
    bool any = false;
    for (char c : params_) {
        if (c == ';') { p.push_back(any ? v : 0); v = 0; any = false; }
        else if (c >= '0' && c <= '9') { v = std::min(v * 10 + (c - '0'), 9999); any = true; }
    }
    p.push_back(any ? v : 0);
    const int rows = m_.text_rows();
    switch (final) {
    case 'm':
        // Codes apply in order, and a cell has just one colour: "31;44" ends as colour 4 reversed,
        // the 31 being overwritten.
        for (int code : p) {
            if (code == 0) attr = TextAttr{};
            else if (code == 5) attr.blink = true;
            else if (code == 7) attr.reverse = true;
            else if (code >= 30 && code <= 37) { attr.colour = static_cast<std::uint8_t>(code - 30); attr.reverse = false; }
            else if (code >= 40 && code <= 47) { attr.colour = static_cast<std::uint8_t>(code - 40); attr.reverse = true; }
        }
        break;
    case 'H':
    case 'f': {
        // A missing or zero coordinate means 1. A target off the screen leaves the cursor where it
        // was; it is not clamped.
        const int row = p.size() > 0 && p[0] > 0 ? p[0] : 1;
        const int col = p.size() > 1 && p[1] > 0 ? p[1] : 1;
        if (row <= rows && col <= kColumns) { cy = row - 1; cx = col - 1; }
        break;
    }
    case 'J':
        if (p[0] == 2) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < kColumns; ++c) m_.cell(c, r) = TextCell{};
            cx = cy = 0;
            m_.mark_dirty();
        }
        break;
    case 'K':
        if (p[0] == 0 && cy >= 0 && cy < rows) {
            // After a full line cx may stand one past the last column, and then nothing is erased.
            for (int c = std::min(cx, kColumns); c < kColumns; ++c) m_.cell(c, cy) = TextCell{};
            // An erase that begins on a trail leaves its lead alone to the left.
            repair_row(cy);
            m_.mark_dirty();
        }
        break;
    default: break;
    }
}

// ---- conio ----------------------------------------------------------------------------

bool Console::gotoxy(int x, int y) {
    if (x < 1 || y < 1 || x > win_r - win_l + 1 || y > win_b - win_t + 1) return false;
    cx = win_l + x - 1;
    cy = win_t + y - 1;
    return true;
}

void Console::set_window(int left, int top, int right, int bottom) {
    const int rows = m_.text_rows();
    // A bad rectangle changes nothing. A good one also sends the cursor to its top left corner, so
    // gotoxy belongs after this call.
    if (left < 1 || top < 1 || right > kColumns || bottom > rows || left > right || top > bottom) return;
    win_l = left - 1; win_t = top - 1; win_r = right - 1; win_b = bottom - 1;
    cx = win_l;
    cy = win_t;
}

void Console::clear_window() {
    for (int r = win_t; r <= win_b; ++r) {
        for (int c = win_l; c <= win_r; ++c) m_.cell(c, r) = TextCell{};
        repair_row(r);
    }
    cx = win_l;
    cy = win_t;
    m_.mark_dirty();
}

// Escape sequences are not parsed here: ESC is skipped like the other control bytes, and the
// stream's attribute and pending lead are not touched.
void Console::cputs(const char* s) {
    const Area a = window_area();
    const std::string_view text(s);
    const auto* p = reinterpret_cast<const std::uint8_t*>(s);
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t b = p[i];
        if (b == '\r') { cx = a.l; ++i; continue; }
        if (b == '\n') {
            const int col = cx;
            cy = std::clamp(cy, a.t, a.b);
            newline(a);
            // newline moved the cursor to the left edge, so the saved column is put back; a.r + 1,
            // a wrap still due, is kept too.
            cx = std::min(col, a.r + 1);
            ++i;
            continue;
        }
        if (b == 0x07) { ++bells; m_.host().bell(); ++i; continue; }
        if (b < 0x20 || b == 0x7F) { ++i; continue; }
        const std::size_t n = sjis::char_length(text, i);
        put(p + i, static_cast<int>(n), conio_attr, a);
        i += n;
    }
}

// ---- the line editor --------------------------------------------------------------------

std::string Console::read_line() {
    Flag editing(reading_);
    // One entry per echoed character: its first cell, its width, and the scroll count when it was
    // written. The width serves as both bytes in line and cells on screen.
    struct Echoed { int col, row, width; long scrolls; };
    std::string line;
    std::vector<Echoed> echoed;

    auto erase_last = [&] {
        if (echoed.empty()) return;
        const Echoed e = echoed.back();
        echoed.pop_back();
        // Done before the row check, so the character leaves the line even when its cell has
        // scrolled away.
        line.resize(line.size() - static_cast<std::size_t>(e.width));
        // A character written on row 24 when scrolls_ was 3 is on row 22 once scrolls_ is 5.
        const int row = e.row - static_cast<int>(scrolls_ - e.scrolls);
        if (row < 0) return;   // scrolled off: nothing left to blank
        for (int c = e.col; c < e.col + e.width && c < kColumns; ++c) set_cell(c, row, ' ', attr, 0);
        cx = e.col;
        cy = row;
        m_.mark_dirty();
    };
    auto echo = [&](const std::uint8_t* bytes, int n) {
        // A character that does not fit is dropped whole, unechoed: at 125 bytes a pair is refused
        // but a single byte still goes in.
        if (line.size() + static_cast<std::size_t>(n) > kMaxLine) return;
        pending_lead_ = -1;
        Echoed e{0, 0, n, 0};
        put(bytes, n, attr, screen(), &e.col, &e.row);
        // Read after put, which may itself scroll; e.row already allows for that scroll.
        e.scrolls = scrolls_;
        echoed.push_back(e);
        line.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    };

    // Text bytes come through typed and key words through keys. typed is drained first, so text
    // waiting beside a Return key still gets into the line. Keys other than BS and Return are
    // discarded. A quit request leaves the loop by an exception from within.
    for (;;) {
        m_.check_quit();
        bool done = false;
        while (!m_.typed.empty() && !done) {
            const auto b = static_cast<std::uint8_t>(m_.typed.front());
            m_.typed.pop_front();
            if (b == '\r' || b == '\n') { done = true; break; }
            if (b == 0x08) { erase_last(); continue; }
            if (b < 0x20 || b == 0x7F) continue;
            if (sjis::is_lead(b)) {
                // A lead with no trail queued behind it is dropped; the byte after it stays and is
                // taken on its own.
                if (m_.typed.empty() || !sjis::is_trail(static_cast<std::uint8_t>(m_.typed.front()))) continue;
                const std::uint8_t pair[2] = {b, static_cast<std::uint8_t>(m_.typed.front())};
                m_.typed.pop_front();
                echo(pair, 2);
            } else {
                echo(&b, 1);
            }
        }
        while (!done && !m_.keys.empty()) {
            const std::uint16_t code = static_cast<std::uint16_t>(m_.keys.front() >> 8);
            m_.keys.pop_front();
            if (code == kKeyBS) erase_last();
            else if (code == kKeyReturn) done = true;
        }
        if (done) break;
        if (m_.typed.empty() && m_.keys.empty()) m_.wait_input();
    }
    stream_byte('\r');
    stream_byte('\n');
    // Added beyond kMaxLine. ConsoleIn relies on it: a returned line is never empty, and a word
    // ends within its line.
    line.push_back('\n');
    return line;
}

// ---- the program's standard output and input ------------------------------------------

ConsoleOut& ConsoleOut::write(const char* s, std::size_t n) {
    // Redirected bytes are stored raw: escape sequences stay in the string and the cursor does not
    // move.
    if (into_) into_->append(s, n);
    else for (std::size_t i = 0; i < n; ++i) c_.stream_byte(static_cast<std::uint8_t>(s[i]));
    return *this;
}

namespace {
// The blanks a formatted read skips, as the "C" locale has them.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
} // namespace

// Only peeks; the callers advance at_. The cast keeps Shift-JIS bytes from turning negative.
int ConsoleIn::next() {
    if (at_ == line_.size()) {
        line_ = c_.read_line();
        at_ = 0;
    }
    return static_cast<unsigned char>(line_[at_]);
}

// With max 3 and the line "hello\n", w becomes "hel" and "lo\n" waits for the next read. Return on
// an empty line is skipped as a blank, so another edit starts.
void ConsoleIn::take_word(std::string& w, std::size_t max) {
    w.clear();
    while (is_space(next())) ++at_;
    // A line always ends in '\n', so a word never runs past its line.
    while (w.size() < max && !is_space(next())) w.push_back(line_[at_++]);
}

ConsoleIn& ConsoleIn::operator>>(std::string& word) {
    take_word(word, std::string::npos);
    return *this;
}

ConsoleIn& ConsoleIn::ignore(std::size_t n, char delim) {
    // The delimiter is consumed as well. After the word "5" from "5\n", ignoring through '\n'
    // takes just that byte; if the line runs out before delim or n is reached, next() starts
    // another edit.
    for (std::size_t i = 0; i < n; ++i) {
        const int c = next();
        ++at_;
        if (c == static_cast<unsigned char>(delim)) break;
    }
    return *this;
}

} // namespace machine
