/*
 * Keeps one miss mark per question, written from mis_now and then condensed into mis_any, with
 * counts and indexes held inside the table.
 */
#include "quiz/qmis.h"

#include <algorithm>

namespace {

int marks_in_use(int n)
{
    return std::clamp(n, 0, static_cast<int>(std::tuple_size_v<decltype(QMis::mis_tab)>));
}

} // namespace

void QMis::qm_ini(int n)
{
    const int m = marks_in_use(n);
    for (int i = 0; i < m; ++i)
        mis_tab[i] = 0;
}

void QMis::qm_mark(int i)
{
    if (i < 0 || i >= static_cast<int>(mis_tab.size()))
        return;
    // Writing 0 as well lets a question answered without a miss drop its earlier mark.
    mis_tab[i] = (mis_now != 0) ? 1 : 0;
}

void QMis::qm_chk(int n)
{
    const int m = marks_in_use(n);
    mis_any = 0;
    for (int i = 0; i < m; ++i)
        if (mis_tab[i] == 1)
            mis_any = 1;
}

QuesBase::QuesBase() : q_mode(0), q_cursor(0), q_no(0), q_esc(0), q_done(0) {}
