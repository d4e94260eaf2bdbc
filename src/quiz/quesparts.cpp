/*
 * Runs the questions of a set in three modes. The draw methods show what is given, the unit
 * methods ask question q_no until it is right or ESC is pressed, and the redraw methods blank the
 * answers of marked questions for another pass. Results go back to the caller through q_done,
 * q_esc and mis_now. The loops here set mis_now but do not clear it, so the caller has to clear it
 * before each question.
 */
#include "quiz/quesparts.h"

#include <algorithm>
#include <cstring>

#include "input/pc98.h"
#include "input/playsound.h"
#include "input/scan.h"
#include "quiz/nenpyoupanel.h"

int QuesParts::q_count() const
{
    return std::clamp(static_cast<int>(dq_num), 0, static_cast<int>(dq_set.size()));
}

const char* QuesParts::q_era(int q) const
{
    const int era = dq_jidai[q];
    if (era < 0 || era >= static_cast<int>(da_lesname.size()))
        return "";
    return da_lesname[era].data();
}

void QuesParts::q_sound_right()
{
    if (o_sound == 1) {
        PlaySound s;
        s.alarm(ALARM_RIGHT);
    }
}

void QuesParts::q_sound_wrong()
{
    if (o_sound == 1) {
        PlaySound s;
        s.alarm(ALARM_WRONG);
    } else {
        con_out() << '\a';
    }
}

namespace {

// Event cell colour by region; other regions keep the empty table's colour.
void colour_event_cell(NenpyouPanel& p, int i, int junre)
{
    if (junre == 0)
        p.draw_jiken(i, 7);
    else if (junre == 1)
        p.draw_jiken(i, 3);
}

} // namespace

// ---- year entry ---------------------------------------------------------------------

void QuesParts::q_draw_nengou()
{
    NenpyouPanel p;
    const int n = q_count();
    for (int i = 0; i < n; ++i) {
        if (dq_jidai[i] == 0)
            p.draw_bc_nengou(i);
        // The coloured cell has to come before the event text, which it would otherwise paint
        // over.
        colour_event_cell(p, i, dq_junre[i]);
        p.write_jiken(i, dq_event[i].data());
    }
}

void QuesParts::q_unit_nengou()
{
    const int q = q_no;
    q_done = 0;
    // 15 is the fill of the entry box drawn by p_nengou, so digits drawn again in it disappear.
    ki_get_of_col(15);
    ki_get_on_col(4);
    ki_x = 390;

    NenpyouPanel p;
    p.write_nengou_inf(dq_mitudo[q], q_era(q));
    while (q_done != 1) {
        ki_getkey();
        if (ki_stop != 0) {
            q_done = 1;
            q_esc = 1;
            // Leaves before the comparison, so ESC does not count as a wrong attempt; an earlier
            // miss still gets its mark below.
            break;
        }
        // Byte-exact: no trimming and no number conversion, so "0794" is not "794".
        if (std::strcmp(ki_str.data(), dq_year[q].data()) == 0) {
            q_done = 1;
            ki_delall();
            p.write_nengou(q, dq_year[q].data());
            p.write_O(q);
            q_sound_right();
        } else {
            mis_now = 1;
            p.write_X(q);
            q_sound_wrong();
            // Besides erasing the digits this empties ki_str, so RETURN alone on the next try is
            // compared as an empty string and not as the old entry.
            ki_delall();
            // The right year is shown after a miss, so the user can copy it. The question still
            // counts as missed because mis_now stays 1.
            p.write_nengou(q, dq_year[q].data());
        }
    }
    if (mis_now == 1)
        p.write_sankaku(q);
}

// Blanks only the year cells of marked questions; the event beside each stays, as it is the
// question. Era 0 keeps its own cell colour.
void QuesParts::q_redraw_nengou()
{
    NenpyouPanel p;
    const int n = q_count();
    for (int i = 0; i < n; ++i) {
        if (mis_tab[i] != 1)
            continue;
        if (dq_jidai[i] == 0)
            p.draw_bc_nengou(i);
        else
            p.draw_nengou(i);
    }
}

// ---- ordering -----------------------------------------------------------------------

void QuesParts::q_draw_jiken()
{
    NenpyouPanel p;
    p.draw_jiken_table();
    const int n = q_count();
    for (int i = 0; i < n; ++i) {
        if (dq_jidai[i] == 0)
            p.draw_bc_nengou(i);
        p.write_nengou(i, dq_year[i].data());
        colour_event_cell(p, i, dq_junre[i]);
        // Table row i shows event sel_arr[i], not event i: with sel_arr[2] = 7, row 2 holds event
        // 7. A value outside the set leaves the row empty.
        const int k = sel_arr[i];
        if (k >= 0 && k < n)
            p.write_jiken_table(i, dq_event[k].data());
    }
}

void QuesParts::q_unit_jiken()
{
    const int q = q_no;
    q_oxloop_jiken();
    const int r = q_cursor;
    // After a right answer sel_arr[r] equals q, so the event changes colour in the table and is
    // written into row q of the question list.
    const int k = (r >= 0 && r < q_count()) ? sel_arr[r] : -1;
    if (k < 0 || k >= q_count())
        return;
    NenpyouPanel p;
    p.write_jiken_table_clr(r, dq_event[k].data());
    p.write_jiken(q, dq_event[k].data());
}

void QuesParts::q_oxloop_jiken()
{
    const int q = q_no;
    NenpyouPanel p;
    q_done = 0;
    while (q_done != 1) {
        q_key_jiken();
        if (q_esc != 0)
            break;
        const bool inside = q_cursor >= 0 && q_cursor < q_count();
        // The cursor is a table row and has to be mapped to an event first. If sel_arr starts 2,
        // 0, 1, question 0 is answered by row 1.
        if (inside && sel_arr[q_cursor] == q) {
            // The table row is kept so that q_redraw_jiken can put the event back where it was
            // picked.
            q_ansrow[q] = q_cursor;
            p.write_O(q);
            q_done = 1;
            q_sound_right();
        } else {
            mis_now = 1;
            p.write_X(q);
            q_sound_wrong();
        }
    }
    if (mis_now == 1)
        p.write_sankaku(q);
}

void QuesParts::q_key_jiken()
{
    Scan scan;
    scan.getismouse(o_mouse);
    scan.set(46, 7, 0, 1, 0, 20, q_count(), SB_QS);
    // The last cursor is passed in as the starting row and replaced by the new choice. saycmd is
    // asked after the scan, since a quit is reported there and not by the row.
    q_cursor = static_cast<std::int16_t>(scan.kscan(q_cursor));
    if (scan.saycmd() == QS_QUIT) {
        q_done = 1;
        q_esc = 1;
    }
}

void QuesParts::q_redraw_jiken()
{
    NenpyouPanel p;
    const int n = q_count();
    for (int i = 0; i < n; ++i) {
        if (mis_tab[i] != 1)
            continue;
        const int junre = dq_junre[i];
        // Colour 8 is given outright for other regions, because the cell holds the old answer and
        // must be repainted. colour_event_cell skips those regions and would leave the text
        // standing.
        p.draw_jiken(i, junre == 0 ? 7 : junre == 1 ? 3 : 8);
        p.write_jiken_table(q_ansrow[i], dq_event[i].data());
    }
}

// ---- one question, one answer -------------------------------------------------------

void QuesParts::q_draw_itimon()
{
    NenpyouPanel p;
    const int n = q_count();
    for (int i = 0; i < n; ++i) {
        if (dq_jidai[i] == 0)
            p.draw_bc_nengou(i);
        p.write_nengou(i, dq_year[i].data());
        colour_event_cell(p, i, dq_junre[i]);
        p.write_jiken(i, dq_event[i].data());
    }
}

void QuesParts::q_unit_itimon()
{
    const int q = q_no;
    // The choices must be set up before the loop starts, since it judges the cursor by sel_arr.
    sel_set_itimon(q);
    sel_table_itimon();
    NenpyouPanel p;
    p.write_itimon(dq_ques[q].data());
    q_oxloop_itimon();
    p.draw_itimon();
}

void QuesParts::q_oxloop_itimon()
{
    const int q = q_no;
    NenpyouPanel p;
    q_done = 0;
    p.write_itimon_inf(dq_mitudo[q], q_era(q));
    while (q_done != 1) {
        q_key_itimon();
        if (q_esc != 0)
            break;
        const bool inside = q_cursor >= 0 && q_cursor < 5;
        // The right choice is the one whose entry is 4, whatever q is. With sel_arr 1, 4, 0, 2, 3
        // only cursor 1 is right.
        if (inside && sel_arr[q_cursor] == 4) {
            p.write_O(q);
            q_done = 1;
            q_sound_right();
        } else {
            mis_now = 1;
            p.write_X(q);
            q_sound_wrong();
        }
    }
    if (mis_now == 1)
        p.write_sankaku(q);
}

void QuesParts::q_key_itimon()
{
    Scan scan;
    // The number of choices is fixed at five here and does not follow q_count, in line with the
    // range test in q_oxloop_itimon.
    scan.set(46, 11, 0, 1, 0, 20, 5, SB_QS);
    scan.getismouse(o_mouse);
    q_cursor = static_cast<std::int16_t>(scan.kscan(q_cursor));
    if (scan.saycmd() == QS_QUIT) {
        q_done = 1;
        q_esc = 1;
    }
}
