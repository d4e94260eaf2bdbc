/*
 * Writes coloured text to the console as escape sequences, cursor moves and bytes. The setters and
 * the three-argument tsay fill the stored fields, and the plain tsay outputs from them; colour and
 * width stay in force for later calls until set again.
 */
#include "gfx/tview.h"

#include "input/pc98.h"
#include "text/sjis.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

void write_blanks(machine::ConsoleOut& out, int n)
{
    for (int i = 0; i < n; ++i)
        out.put(' ');
}

} // namespace

void TView::tcol(int code)
{
    // Indexed by code: 7 is a plain attribute reset, and the empty slots 8 and 9 send nothing,
    // which leaves the previous attribute in place.
    static constexpr std::string_view seq[17] = {
        "\x1b[30m", "\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[34m", "\x1b[35m", "\x1b[36m",
        "\x1b[m",   "",         "",
        "\x1b[40m", "\x1b[41m", "\x1b[42m", "\x1b[43m", "\x1b[44m", "\x1b[45m", "\x1b[46m",
    };
    if (code < 0 || code > 16 || seq[code].empty())
        return;
    machine::ConsoleOut& out = con_out();
    out << seq[code];
    out.flush();
}

void TView::tgetc(int code) { tv_colour = static_cast<std::int16_t>(code); }

void TView::tgetw(int w) { tv_width = static_cast<std::int16_t>(w); }

void TView::tsay(int x, int y, const char* s)
{
    sjis::copy(tv_text, s ? s : "");
    tv_x = static_cast<std::int16_t>(x);
    tv_y = static_cast<std::int16_t>(y);
    tsay();
}

void TView::tsay()
{
    tcol(tv_colour);
    gotoxy(tv_x, tv_y);
    machine::ConsoleOut& out = con_out();
    const std::size_t len = std::strlen(tv_text.data());
    out.write(tv_text.data(), len);
    // Width only pads and never cuts: 4 bytes in a width of 10 get 6 blanks, while 12 bytes are
    // written whole.
    if (tv_width > static_cast<int>(len))
        write_blanks(out, tv_width - static_cast<int>(len));
    out.flush();
}

void TView::tnclr(int x, int y, int w)
{
    tcol(0);
    gotoxy(x, y);
    machine::ConsoleOut& out = con_out();
    write_blanks(out, w > 1 ? w : 1);
    out.flush();
}
