// The question screen: its palette, the frame of each question mode, the question table
// of ten rows with pointer, year and event cells, the marks, the event table of the
// ordering mode, the info boxes and the question text of the one-answer mode.
#pragma once

#include "gfx/panel.h"

class NenpyouPanel : public Panel {
public:
    void p_qpal();
    // Frame of mode 0, 1 or 2; any other mode draws nothing.
    void p_draw(int mode);
    // The ten empty table rows.
    void p_draw_nenpyou();
    void p_nengou();
    void p_jiken();
    void p_itimon();

    // Table cells of row i (y = 96 + 24 i).
    void draw_pointer(int i, int colour);
    void draw_nengou(int i);
    void draw_bc_nengou(int i);
    void write_nengou(int i, const char* year);
    void draw_jiken(int i, int colour);
    void write_jiken(int i, const char* event);

    // Marks in the pointer cell of row i.
    void write_O(int i);
    void write_X(int i);
    void write_sankaku(int i);

    // Event table of the ordering mode; row r at y = 124 + 20 r.
    void draw_jiken_table();
    void write_jiken_table(int r, const char* event);
    void write_jiken_table_clr(int r, const char* event);

    // Importance and era of the question being asked.
    void write_nengou_inf(int mitudo, const char* era);
    void write_itimon_inf(int mitudo, const char* era);

    // Question sentence in the text window right of the table.
    void write_itimon(const char* ques);
    // Clears the candidate box and the info box of the one-answer frame.
    void draw_itimon();

private:
    void title_box(const char* message);
    void cell(int x, int i, int w, int fill, int light, int dark);
    void inf_box(int y, int mitudo, const char* era);
};
