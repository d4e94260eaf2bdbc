/*
 * Starts graphics, draws filled bars, a frame, an ellipse and text in two fonts, adds a line on
 * the text screen, then beeps and waits for a key before closing graphics. The drawing state is
 * global, so the order of the colour, style and position calls decides how each following shape
 * looks.
 */
#include "check_screen.h"

#include <ostream>

#include "gfx/graphics.h"
#include "input/pc98.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

int run_check_screen() {
    // The driver and the font are registered before initgraph so that they are known when graphics
    // starts.
    registerfarbgidriver(PC98_driver_far);
    registerbgifont(script_font_far);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) {
        con_out() << "Graphics error\n";
        return 1;
    }
    textmode(1);

    setrgbpalette(1, 2, 3, 9);
    setrgbpalette(2, 15, 15, 15);
    setrgbpalette(3, 15, 10, 0);
    setrgbpalette(4, 0, 12, 6);
    setactivepage(0);
    setvisualpage(0);
    cleardevice();
    setfillstyle(SOLID_FILL, 1);
    bar(40, 40, 599, 359);
    setcolor(2);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    rectangle(40, 40, 599, 359);
    // The thick pen was for the frame alone; left on, it would also thicken the ellipse.
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setfillstyle(SOLID_FILL, 3);
    bar(80, 200, 199, 279);
    setfillstyle(INTERLEAVE_FILL, 4);
    bar(240, 200, 359, 279);
    setcolor(3);
    ellipse(480, 240, 0, 360, 60, 40);

    setcolor(2);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    moveto(96, 72);
    outtext("トキノワタリ帖"_sj);
    settextstyle(SCRIPT_FONT, HORIZ_DIR, 4);
    moveto(96, 130);
    outtext("  See You Again");

    gotoxy(12, 17);
    con_out() << "\x1b[36m" << "画面の確認です。キーを押してください。"_sj << "\x1b[0m";

    sound(2000);
    delay(50);
    nosound();
    // Waiting before closegraph keeps the picture up until the key comes.
    pc98key(0);

    closegraph();
    textmode(0);
    return 0;
}
