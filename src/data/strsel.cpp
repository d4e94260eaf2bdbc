#include "data/strsel.h"

#include "text/sjis.h"

QuesStrSel::QuesStrSel() = default;

QuesStrSel::~QuesStrSel() = default;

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
