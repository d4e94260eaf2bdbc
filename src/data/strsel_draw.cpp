// The random order table and the drawing of the five choices.
#include <algorithm>

#include "data/strsel.h"
#include "gfx/kgi.h"
#include "input/random.h"

void QuesStrSel::sel_putarr(int n)
{
    // Keeps the loop below inside the table.
    n = std::clamp(n, 0, static_cast<int>(sel_arr.size()));
    Random rnd;
    rnd.get(n, n);
    for (int i = 0; i < n; ++i) sel_arr[i] = static_cast<std::int16_t>(rnd.num(i));
}

void QuesStrSel::sel_table_itimon()
{
    sel_putarr(5);
    KGI kg;
    for (int i = 0; i < 5; ++i) {
        // sel_arr[i] is the choice shown on row i: a 4 in sel_arr[0] puts the answer at y 200.
        const int choice = std::clamp<int>(sel_arr[i], 0, 4);
        kg.gsay(0, 370, 200 + 20 * i, 4, sel_str[choice].data());
        // Drawn again one pixel to the right to thicken the strokes.
        kg.gsay(0, 371, 200 + 20 * i, 4, sel_str[choice].data());
    }
}
