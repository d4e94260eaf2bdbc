/*
 * Shows full-stop notices and a two-button dialog, each waiting for the user. say_error ends the
 * run by throwing ProgramExit for the codes it knows, while say_bye returns after the key and
 * leaves what follows to its caller.
 */
#include "screens/menumes.h"


#include "gfx/graphics.h"
#include "gfx/kgi.h"
#include "input/keys.h"
#include "input/pc98.h"
#include "input/scan.h"
#include "machine/machine.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

void MenuMes::say_error(int code)
{
    const char* text = nullptr;
    if (code == 0)
        text = "Graphics error\n";
    else if (code == 1)
        text = "mouse driver is not installed.\n";
    // An unknown code returns at once, with no key wait and with graphics still open.
    if (text == nullptr) {
        con_out() << '\a';
        return;
    }
    con_out() << text << "Press any key to halt:";
    try {
        Key().get();
    } catch (const machine::QuitRequest&) {
        // Closing the window answers the prompt; the run still ends as a failure.
    }
    // Graphics are closed only after the key, then the exception carries status 1 up the stack, so
    // code after the call does not run.
    closegraph();
    throw machine::ProgramExit{1};
}

void MenuMes::say_bye(int code)
{
    KGI k;
    k.box(120, 80, 400, 180, 9, 5, 1);
    if (code == 3) {
        k.gsay(KG_FONT_SCRIPT, 130, 100, 10, "  See You Again");
        k.gsay(KG_FONT_SCRIPT, 130, 140, 10, "  Bye Bye");
    } else {
        const char* cause = nullptr;
        switch (code) {
        case 2: cause = "  環境ファイルＳＹＳが"_sj; break;
        case 5: cause = " 所定のファイルが "_sj; break;
        case 6: cause = "  ＤＡＴファイルが "_sj; break;
        default: break;
        }
        k.gsay(KG_FONT_NORMAL, 130, 90, 10, "  ファイルが読み込めません。"_sj);
        k.gsay(KG_FONT_NORMAL, 130, 110, 10, "  いったんシステムを終了します。"_sj);
        // Codes without a cause line get an extra bell here, on top of the one rung at the end.
        if (cause != nullptr)
            k.gsay(KG_FONT_NORMAL, 130, 130, 10, cause);
        else
            con_out() << '\a';
        k.gsay(KG_FONT_NORMAL, 130, 150, 10, "  カレントディレクトリーに存在するか。"_sj);
        k.gsay(KG_FONT_NORMAL, 130, 170, 10, "  お確かめください。"_sj);
    }
    k.box(120, 262, 400, 40, 12, 14, 1);
    k.gsay(KG_FONT_NORMAL, 130, 275, 8, "  何かキーを押してください。"_sj);
    con_out() << '\a';
    // A QuitRequest raised during this wait is not caught, unlike in say_error, and passes on to
    // the caller.
    Key().get();
}

int MenuQuit::on()
{
    KGI k;
    k.box(140, 130, 68, 40, 14, 12, 13);
    k.box(210, 130, 68, 40, 14, 12, 13);
    k.gsay(KG_FONT_NORMAL, 152, 140, 4, "続ける"_sj);
    k.gsay(KG_FONT_NORMAL, 226, 140, 4, "ﾒﾆｭｰへ"_sj);
    Scan s;
    s.set(19, 8, 9, 0, 20, 0, 2, SB_MM);
    s.getismouse(p_mouse);
    // The scan starts on item 0, the button for going on.
    return s.kscan(0);
}
