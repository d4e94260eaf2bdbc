// A headless machine with graphics up and the text screen in its 20-row mode, as the
// program has them while it runs; helpers to look at pixels, cells and console bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/graphics.h"
#include "host/headless/script_host.h"
#include "support/graphics_up.h"
#include "input/pc98.h"
#include "machine/machine.h"

namespace ktdtest {

class Screen {
public:
    explicit Screen(std::string_view script = "", host::HeadlessOptions opts = {})
        : run_(script, std::move(opts))
    {
        ktdtest::start_graphics();
    }
    ~Screen() { closegraph(); }

    machine::Machine& m() { return run_.machine(); }
    host::ScriptHost& host() { return run_.host(); }

    // Palette index at (x, y) of a page (default: the drawn-on page).
    int px(int x, int y, int page = -1)
    {
        const int p = page < 0 ? m().active_page : page;
        return m().page(p)[y * machine::kWidth + x];
    }
    // Number of pixels of colour c in the rectangle (inclusive) of the drawn-on page.
    int count(int c, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += px(x, y) == c;
        return n;
    }
    struct Box {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        bool empty() const { return x1 < 0; }
    };
    // Bounding box of the pixels of colour c on the drawn-on page.
    Box bounds(int c)
    {
        Box b;
        for (int y = 0; y < machine::kHeight; ++y)
            for (int x = 0; x < machine::kWidth; ++x)
                if (px(x, y) == c) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    // Fills a rectangle (inclusive) of the drawn-on page with colour c.
    void paint(int x0, int y0, int x1, int y1, int c)
    {
        setfillstyle(SOLID_FILL, c);
        bar(x0, y0, x1, y1);
    }

    // Text cell at column c, row r (1-based).
    const machine::TextCell& cell(int c, int r) { return m().cell(c - 1, r - 1); }
    char ch(int c, int r) { return static_cast<char>(cell(c, r).byte); }
    // Bytes of cells c ... c+n-1 of row r.
    std::string cells(int c, int r, int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s.push_back(ch(c + i, r));
        return s;
    }
    // Fills row r with `fill` characters in the normal attribute.
    void fill_row(int r, char fill = 'X')
    {
        con_out() << "\x1b[m";
        gotoxy(1, r);
        con_out() << std::string(79, fill);
        con_out().flush();
    }

private:
    host::HeadlessRun run_;
};

// The bytes written to the program's standard output while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() : old_(con_out().redirect(&buf_)) {}
    ~ConsoleCapture() { con_out().redirect(old_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string str() const { return buf_; }

private:
    std::string buf_;
    std::string* old_;
};

// Runs a loop that a script is to end; a script that runs out (the host then closes
// the window) is a failure, not a crash.
inline int until_done(const std::function<int()>& loop)
{
    try {
        return loop();
    } catch (const machine::QuitRequest&) {
        ADD_FAILURE() << "the script ran out before the loop ended";
        return -99;
    }
}

inline host::HeadlessOptions with_mouse()
{
    host::HeadlessOptions o;
    o.mouse = true;
    return o;
}

inline host::HeadlessOptions with_clock(std::int64_t seconds)
{
    host::HeadlessOptions o;
    o.clock = seconds;
    return o;
}

inline int count_lines(const std::vector<std::string>& log, std::string_view what)
{
    int n = 0;
    for (const auto& l : log)
        n += l == what;
    return n;
}

} // namespace ktdtest
