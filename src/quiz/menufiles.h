// The file menus: the record-set list and menu, and the name prompts.
#pragma once

#include <cstdint>

#include "gfx/panel.h"

class MenuFiles : public Panel {
public:
    MenuFiles();

    std::int16_t mf_w2;   // width of the second list column
    std::int16_t mf_w3;   // width of the third list column

    // Row i of the record-set list: file name t1, data title t3, player name t2.
    void recinf(int i, const char* t1, const char* t2, const char* t3);
    // The record-set menu for k listed sets; returns the row chosen: 0 .. k-1 a set,
    // k a new set, k + 1 the cancel row.
    int recmenu(int k);
    // The prompt for a new record-set name, headed by t1 and t2.
    void get_recname(const char* t1, const char* t2);
    // The prompt for the player's name, drawn over the screen shown.
    void get_playername();
};
