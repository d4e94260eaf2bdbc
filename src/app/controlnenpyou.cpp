/*
 * Alternates the menu and the question screen until cn_status leaves zero. Menu choices change the
 * o_ settings, and cn_chart turns those into selection flags before it redraws the chart. In the
 * question loop a set is selected, loaded, asked by cq_main and passed to cn_record, until q_esc
 * is set. The score arrays serve one question type at a time, so they are saved and loaded anew
 * when the type changes.
 */
#include "app/controlnenpyou.h"

#include "gfx/graphics.h"
#include "gfx/kgi.h"
#include "input/pc98.h"
#include "input/playsound.h"
#include "input/scan.h"
#include "quiz/nenpyoupanel.h"
#include "screens/menumes.h"
#include "screens/pattern.h"

namespace {

// Chart colours of a status code: fill and light edge (the dark edge is always 13).
struct ChartColour {
    int fill, light;
};

// Any code but 8, 12 and 10 gets the colours of a miss, so a new status code needs its own case
// here.
ChartColour chart_colour(int colcode)
{
    switch (colcode) {
    case 8: return {6, 4};     // not yet asked
    case 12: return {11, 12};  // learned
    case 10: return {10, 4};   // one more to go
    default: return {9, 5};    // missed
    }
}

} // namespace

// Zero is also a valid question type, so cn_drawntype tells nothing until Main::m_main has drawn
// the panel and set it.
ControlNenpyou::ControlNenpyou() : cn_status(0), cn_drawntype(0) {}

void ControlNenpyou::cn_mainloop()
{
    da_set_code();
    while (cn_status == 0) {
        KGI().screen_0();
        cn_menuloop();
        // Every visit to the questions starts the test set-up at the start of the order.
        ds_pos = 0;
        ds_resume = 0;
        if (cn_status == 0) {
            getarr(o_random, f_quesnum);
            cn_quesloop();
            // cn_quesloop returns with q_esc set; left so, the next visit would end before its
            // first question.
            q_esc = 0;
        }
    }
}

void ControlNenpyou::cn_menuloop()
{
    clrscr();
    menu_pal();
    cn_chart();
    for (;;) {
        const int code = top(o_mouse);
        switch (code) {
        case 1:
            cn_status = 1;
            break;
        case 2:
            cn_takejidai();
            break;
        case 3:
            o_junre = static_cast<std::int16_t>((o_junre + 1) % 4);
            break;
        case 4:
            o_mitudo = static_cast<std::int16_t>((o_mitudo + 1) % 3);
            break;
        case 5:
            o_siken = static_cast<std::int16_t>((o_siken + 1) % 2);
            break;
        case 6:
            // The scores in memory are saved while o_qtype, q_mode and rf_mode still name the type
            // they belong to; all three change before the load.
            rf_rec_def();
            rf_save();
            o_qtype = static_cast<std::int16_t>((o_qtype + 1) % 3);
            q_mode = o_qtype;
            rf_mode = o_qtype;
            rf_rec_def();
            rf_load();
            break;
        case 7:
            rf_ini();
            rf_save();
            break;
        default:
            break;
        }
        // Code 2 is left out because cn_takejidai draws the chart itself on each pass.
        if (code >= 3 && code <= 7)
            cn_chart();
        if (o_sound == 1)
            PlaySound().alarm(ALARM_PIP);
        if (code == 0 || code == 1)
            break;
    }
    clrscr();
}

void ControlNenpyou::cn_quesloop()
{
    NenpyouPanel().p_qpal();
    KGI k;
    k.screen_2();
    cn_drawpanel();
    k.screen_1();
    MenuQuit quit;
    quit.getispmouse(o_mouse);
    const int header = dc_jidainum + dc_junrenum + 4;
    a_used.fill(0);
    while (q_esc == 0) {
        if (o_siken == 1)
            ds_set_siken(cq_rate);
        else
            ds_set_rensyu();
        // With nothing to ask, q_esc ends the loop at its test, before any load or quit check.
        if (ds_none == 1) {
            q_esc = 1;
            continue;
        }
        // A set that fails to load is neither asked nor recorded; the loop goes on to the quit
        // check.
        if (dq_load(f_datfile.data(), header, f_quesnum) == 0) {
            cq_main();
            cn_record();
        }
        // An escape made during the set stands, since quit.on() could otherwise overwrite it with
        // zero.
        if (q_esc == 0)
            q_esc = static_cast<std::int16_t>(quit.on());
    }
    menu_pal();
}

void ControlNenpyou::cn_drawpanel()
{
    if (cn_drawntype == o_qtype)
        return;
    cleardevice();
    Moyou().seigaiha(8);
    NenpyouPanel().p_draw(o_qtype);
    cn_drawntype = o_qtype;
}

void ControlNenpyou::cn_takejunre()
{
    // Settings 0 to 2 raise one flag alone and 3 raises all: o_junre 1 gives 0, 1, 0. A value out
    // of range keeps the former flags.
    static constexpr std::int16_t kFlags[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    if (o_junre < 0 || o_junre > 3)
        return;
    for (int i = 0; i < 3; ++i)
        da_seljunre[i] = kFlags[o_junre][i];
}

void ControlNenpyou::cn_takemitudo()
{
    static constexpr std::int16_t kFlags[3][2] = {{1, 0}, {0, 1}, {1, 1}};
    if (o_mitudo < 0 || o_mitudo > 2)
        return;
    for (int i = 0; i < 2; ++i)
        da_selmitudo[i] = kFlags[o_mitudo][i];
}

void ControlNenpyou::cn_takejidai()
{
    da_set_code();
    const int n = da_lescount;
    Scan s;
    s.getismouse(o_mouse);
    int cursor = 0;
    lesmenu_on();
    da_ini_lesson(0);
    PlaySound sound;
    for (bool confirmed = false; !confirmed;) {
        cn_chart();
        s.set(2, 4, 0, 1, 0, 21, n, SB_LES);
        cursor = s.kscan_les(cursor);
        // This test also guards the indexing of da_lessel and da_seljidai below.
        if (cursor < 0 || cursor >= n)
            break;   // no lessons to choose from
        switch (s.saycmd()) {
        case LES_CONFIRM:
            confirmed = true;
            break;
        case LES_CLEARALL:
            da_ini_lesson(0);
            sound.alarm(ALARM_PIP);
            break;
        case LES_SELECTALL:
            da_ini_lesson(1);
            sound.alarm(ALARM_PIP);
            break;
        default:
            da_lessel[cursor] = da_lessel[cursor] == 0 ? 1 : 0;
            sound.alarm(ALARM_PIP);
            break;
        }
        da_seljidai[cursor] = da_lessel[cursor];
    }
    lesmenu_of();
    sound.alarm(ALARM_RIGHT);
}

void ControlNenpyou::cn_record()
{
    const std::size_t n = ques_walk(f_quesnum);
    // Runs ahead of the practice check, so a streak without any asking is cleared in memory even
    // when nothing is saved.
    for (std::size_t q = 0; q < n; ++q)
        if (rf_asked[q] == 0)
            rf_streak[q] = 0;
    // Only a completed test run is recorded; any setting but 1 is practice.
    if (q_esc == 1 || o_siken != 1)
        return;
    for (int k = 0; k < dq_num && k < kSetMax; ++k) {
        const int q = dq_set[k];
        if (q < 0 || static_cast<std::size_t>(q) >= n)
            continue;
        ++rf_asked[q];
        // A right answer takes a streak of 2 to 3; any other result takes it to 0.
        rf_streak[q] = cq_ok[k] == 1 ? static_cast<std::int16_t>(rf_streak[q] + 1) : 0;
    }
    rf_rec_def();
    rf_save();
}

void ControlNenpyou::cn_chart()
{
    cn_takejunre();
    cn_takemitudo();
    da_set_code();
    clr();
    menuinf(o_siken, o_qtype, o_junre, o_mitudo);
    const std::size_t n = ques_walk(f_quesnum);
    // Counts only the questions in range, so the chart has no gaps: with 0 and 2 in range and 1
    // not, question 2 stands at position 1.
    int p = 0;
    for (std::size_t q = 0; q < n; ++q) {
        sc_color(static_cast<int>(q));
        if (!da_inrange(static_cast<int>(q)))
            continue;
        const ChartColour c = chart_colour(sc_colcode);
        nengo_view(p, c.fill, c.light);
        ++p;
    }
    for (int i = 0; i < da_lescount; ++i)
        lesinf(da_seljidai[i] != 0 ? 14 : 15, i, da_lesname[i].data());
}
