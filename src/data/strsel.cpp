#include "data/strsel.h"

#include <algorithm>

#include "data/sjis.h"
#include "gfx/kgi.h"
#include "input/random.h"

QuesStrSel::QuesStrSel() = default;

QuesStrSel::~QuesStrSel() = default;

void QuesStrSel::sel_putarr(int n)
{
    n = std::clamp(n, 0, static_cast<int>(sel_arr.size()));
    Random rnd;
    rnd.get(n, n);
    for (int i = 0; i < n; ++i) sel_arr[i] = static_cast<std::int16_t>(rnd.num(i));
}

void QuesStrSel::sel_set_itimon(int k)
{
    if (k < 0 || k >= kSetMax) return;
    s_token(dq_group[k].data());
    // Exactly four choices: missing words stay empty, words beyond the fourth are dropped.
    for (int i = 0; i < 4; ++i) {
        if (i < s_num)
            sjis::copy(sel_str[i], sjis::view(s_tok[i]));
        else
            sel_str[i][0] = '\0';
    }
    sjis::copy(sel_str[4], sjis::view(dq_answer[k]));
}

void QuesStrSel::sel_table_itimon()
{
    sel_putarr(5);
    KGI kg;
    for (int i = 0; i < 5; ++i) {
        const int choice = std::clamp<int>(sel_arr[i], 0, 4);
        kg.gsay(0, 370, 200 + 20 * i, 4, sel_str[choice].data());
        kg.gsay(0, 371, 200 + 20 * i, 4, sel_str[choice].data());
    }
}
