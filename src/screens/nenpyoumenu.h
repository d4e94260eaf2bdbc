// The main menu page (graphics page 0): palette, frame, title block, settings fields,
// command buttons, help window, chart legend, chart cells and lesson list, and the choice
// of one command.
#pragma once

#include "gfx/panel.h"

class NenpyouMenu : public Panel {
public:
    void menu_pal();
    void draw();
    void logo();
    void menuinf(int mode, int type, int region, int importance);
    void clr();
    void nengo_view(int p, int fill, int light);
    void lesinf(int colour, int i, const char* name);
    int top(int mouse);
    void lesmenu_on();
    void lesmenu_of();
};
