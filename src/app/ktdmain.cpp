/*
 * Starts the program, runs the main loop and closes the graphics. m_main sets the file names and
 * limits before m_systemset loads by them. A cn_status of 1 skips the main loop and the closing
 * settings save, but k.gend() still runs.
 */
#include "app/ktdmain.h"

#include "text/sjis.h"
#include "gfx/kgi.h"
#include "input/pc98.h"
#include "quiz/nenpyoupanel.h"
#include "screens/menumes.h"
#include "screens/pattern.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

void Main::m_def()
{
    sjis::copy(f_sysfile, "ktd.sys");
    sjis::copy(f_datfile, "kotoden.dat");
    sjis::copy(f_title, "時の綴り帳"_sj);
    f_quesnum = 300;
    f_format = 22;
}

void Main::m_systemset()
{
    o_load_np();
    cn_status = rf_getrfile();
    o_sound = 1;
    q_mode = o_qtype;
    draw();
    logo();
    // Runs only after rf_getrfile gave 0, so that its result cannot hide an earlier failure.
    if (cn_status == 0)
        cn_status = dc_nenpyou_2();
    rf_mode = o_qtype;
    rf_rec_def();
    rf_load();
}

void Main::m_main()
{
    menu_pal();
    m_def();
    m_systemset();
    o_mouse = pc98mouse(0) != 0 ? 1 : 0;
    KGI k;
    const bool failed = cn_status == 1;
    if (failed) {
        MenuMes().say_bye(5);
    } else {
        k.screen_2();
        Moyou().seigaiha(8);
        NenpyouPanel().p_draw(o_qtype);
        cn_drawntype = o_qtype;
    }
    k.screen_0();
    if (!failed) {
        cn_mainloop();
        o_save_np();
        MenuMes().say_bye(3);
    }
    k.gend();
}
