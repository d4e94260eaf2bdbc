/*
 * Reads a short number from the keyboard and keeps the screen in step with it. ki_getkey takes key
 * codes from Scan and hands each to an edit method, which updates ki_str and ki_len and draws
 * through ki_draw. Text is erased by drawing the same string again in ki_of_col, so the erase must
 * come before the string changes. Position and both colours must be set before an entry starts.
 */
#include "quiz/keyinstr.h"

#include <algorithm>
#include <cstring>

#include "gfx/kgi.h"
#include "input/pc98.h"
#include "input/scan.h"

KeyInStr::KeyInStr()
    : ki_stop(0), ki_code(0), ki_x(380), ki_y(106), ki_on_col(0), ki_of_col(3),
      ki_digit{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, ki_len(0)
{
}

void KeyInStr::ki_draw(int colour)
{
    KGI g;
    g.gsay(KG_FONT_DOUBLE, ki_x, ki_y, colour, ki_str.data());
}

void KeyInStr::ki_getkey()
{
    // Only the length is reset here. ki_str keeps its old text until a first digit arrives, so a
    // caller that wants RETURN alone to give an empty string runs ki_delall after each entry.
    ki_len = 0;
    ki_code = 0;
    ki_stop = 0;

    Scan scan;
    scan.set(0, 0, 0, 0, 0, 0, 14, SB_INT);
    for (;;) {
        ki_code = static_cast<std::int16_t>(scan.kscan());
        switch (ki_code) {
        case INT_ESC:
            ki_stop = 1;
            ki_delall();
            return;
        case INT_BS:
            ki_delone();
            break;
        case INT_DEL:
            ki_delall();
            break;
        case INT_RETURN:
            ki_fixans();
            return;
        default:
            if (ki_code >= 0 && ki_code <= 9)
                ki_putans();
            break;
        }
        if (ki_len > 4) {   // the fifth digit judges the entry by itself
            ki_fixans();
            return;
        }
    }
}

void KeyInStr::ki_putans()
{
    if (ki_code < 0 || ki_code > 9)
        return;
    const char* d = ki_digit[ki_code];
    if (ki_len == 0) {
        ki_str.fill('\0');
        std::strncpy(ki_str.data(), d, ki_str.size() - 1);
    } else {
        const std::size_t used = std::strlen(ki_str.data());
        if (used + 1 < ki_str.size()) {
            ki_str[used] = d[0];
            ki_str[used + 1] = '\0';
        }
    }
    ki_draw(ki_on_col);
    ++ki_len;
    // Every accepted digit rings the console bell, whatever the sound setting.
    con_out() << '\a';
}

void KeyInStr::ki_delone()
{
    if (ki_len <= 0)
        return;
    ki_draw(ki_of_col);
    // With "794" and ki_len 3, keep is 2, so "79" goes through ki_work and comes back with its
    // terminator.
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(ki_len - 1),
                                                   ki_work.size() - 1);
    std::memcpy(ki_work.data(), ki_str.data(), keep);
    ki_work[keep] = '\0';
    std::memcpy(ki_str.data(), ki_work.data(), keep + 1);
    ki_draw(ki_on_col);
    --ki_len;
}

void KeyInStr::ki_delall()
{
    if (ki_len > 0)
        ki_draw(ki_of_col);
    ki_len = 0;
    ki_str[0] = '\0';
}

void KeyInStr::ki_fixans()
{
    if (ki_len > 0)
        ki_draw(ki_on_col);
}

void KeyInStr::ki_get_on_col(int c) { ki_on_col = static_cast<std::int16_t>(c); }

void KeyInStr::ki_get_of_col(int c) { ki_of_col = static_cast<std::int16_t>(c); }
