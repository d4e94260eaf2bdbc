#include "app/entry.h"

#include <cstdio>

#include "app/ktdmain.h"
#include "gfx/graphics.h"
#include "gfx/kgi.h"
#include "input/pc98.h"
#include "machine/machine.h"
#include "screens/menumes.h"

namespace {

Main* g_running = nullptr;   // the program while it runs

// The settings file, as the program writes it when its window closes.
void save_settings_as_at_end(Main& m)
{
    const auto sound = m.o_sound;
    m.o_sound = 1;
    m.o_save_np();
    m.o_sound = sound;
}

} // namespace

bool save_settings_in_force()
{
    if (!g_running || g_running->cn_status == 1) return false;
    save_settings_as_at_end(*g_running);
    return true;
}

int run_program()
{
    MenuMes mes;
    const int driver = registerfarbgidriver(PC98_driver_far);
    registerbgifont(script_font_far);
    if (driver < 0)
        mes.say_error(0);
    int gdriver = DETECT;
    int gmode = 0;
    initgraph(&gdriver, &gmode, "");
    if (graphresult() != grOk) {
        // The screen says only that graphics failed; the terminal also learns which file
        // and why.
        std::fprintf(stderr, "ktd: graphics cannot start: %s\n", machine::current().font_error().c_str());
        mes.say_error(0);
    }
    textmode(1);
    {
        Main m;
        g_running = &m;
        try {
            m.m_main();
        } catch (const machine::QuitRequest&) {
            // The window was closed: end as a normal end would, except that nothing is
            // written after a start-up file failure (its notice is the only wait then).
            // Every result was saved when it was made; a run in progress is not recorded.
            if (m.cn_status != 1) save_settings_as_at_end(m);
            KGI().gend();
        } catch (...) {
            g_running = nullptr;
            throw;
        }
        g_running = nullptr;
    }
    textmode(0);
    return 0;
}

int run_to_end(int (*program)())
{
    try {
        return program();
    } catch (const machine::ProgramExit& e) {
        return e.status;
    } catch (const machine::QuitRequest&) {
        return 0;
    }
}

int run_program_to_end() { return run_to_end(run_program); }
