/*
 * Runs one round of questions in two passes, with q_mode choosing which drawing and asking
 * routines serve both. The first pass asks every question once and scores it through mis_now,
 * which is cleared before each ask. The second repeats the missed ones until none is left. Setting
 * q_esc to 1 ends either pass, and leaving during the first skips the second.
 */
#include "quiz/controlques.h"

#include "gfx/kgi.h"
#include "input/pc98.h"
#include "quiz/nenpyoupanel.h"

ControlQues::ControlQues() : cq_okcnt(0), cq_rate(0) {}

void ControlQues::cq_show()
{
    switch (q_mode) {
    case 0: q_draw_nengou(); break;
    case 1: q_draw_jiken(); break;
    case 2: q_draw_itimon(); break;
    default: break;
    }
}

void ControlQues::cq_ask()
{
    switch (q_mode) {
    case 0: q_unit_nengou(); break;
    case 1: q_unit_jiken(); break;
    case 2: q_unit_itimon(); break;
    default: break;
    }
}

void ControlQues::cq_prepare_redo()
{
    switch (q_mode) {
    case 0: q_redraw_nengou(); break;
    case 1: q_redraw_jiken(); break;
    default: break;   // the one-answer mode simply asks again
    }
}

void ControlQues::cq_main()
{
    const int n = q_count();

    qm_ini(n);
    cq_okcnt = 0;
    for (int i = 0; i < n; ++i) {
        cq_ok[i] = 0;
        q_ansrow[i] = 0;
    }
    sel_putarr(n);
    q_esc = 0;

    {
        NenpyouPanel p;
        p.p_draw_nenpyou();
    }
    cq_show();

    for (q_no = 0; q_no < n;) {
        {
            NenpyouPanel p;
            p.draw_pointer(q_no, 12);
        }
        mis_now = 0;
        cq_ask();
        // An abandoned question is not scored, so cq_okcnt and cq_rate keep their values from the
        // last finished one.
        if (q_esc == 0)
            cq_chk();
        if (q_esc == 1)
            break;
        ++q_no;
    }

    KGI g;
    // The usage counts below rise only for questions right in the first pass; redo answers never
    // touch cq_ok, and escaping from the redo still counts them.
    if (q_esc == 0) {
        g.gpal(0, 10, 7, 2);   // background of the redo phase
        cq_redo();
        for (int i = 0; i < n; ++i)
            if (cq_ok[i] == 1 && dq_set[i] >= 0 && dq_set[i] < static_cast<int>(a_used.size()))
                ++a_used[dq_set[i]];
    }
    g.gpal(0, 1, 3, 5);
    clrscr();
}

void ControlQues::cq_chk()
{
    const int n = q_count();
    if (mis_now == 0) {
        cq_ok[q_no] = 1;
        ++cq_okcnt;
    } else {
        qm_mark(q_no);
    }
    // Divides by the whole round, not the questions asked so far: 2 right of 3 gives 66.
    if (n > 0)
        cq_rate = static_cast<std::int16_t>((cq_okcnt * 100) / n);
}

void ControlQues::cq_redo()
{
    const int n = q_count();
    qm_chk(n);
    while (mis_any == 1) {
        cq_prepare_redo();
        for (q_no = 0; q_no < n;) {
            if (mis_tab[q_no] == 1) {
                {
                    NenpyouPanel p;
                    p.draw_pointer(q_no, 10);
                }
                mis_now = 0;
                cq_ask();
                // Runs after right answers too, unlike in cq_chk.
                qm_mark(q_no);
            }
            if (q_esc == 1)
                break;
            ++q_no;
        }
        qm_chk(n);
        if (q_esc == 1)
            return;
    }
}
