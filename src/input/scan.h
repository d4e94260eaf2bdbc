// The key and mouse scanner behind every list choice of the program.
//
// The caller lays a list of items out on the text-cell grid (set), picks a key table
// (sb_kind) and runs one loop; the scanner keeps a one-cell tag in front of the current
// item and returns the item's index, with a command code (saycmd) telling how it ended.
#pragma once

#include <cstdint>

// PC-98 key codes (high byte of the keyboard's key word) the key tables know.
enum : int {
    KC_ESC = 0x00,
    KC_BS = 0x0E,
    KC_TAB = 0x0F,
    KC_Q = 0x10,
    KC_R = 0x13,
    KC_RETURN = 0x1C,
    KC_A = 0x1D,
    KC_S = 0x1E,
    KC_X = 0x2A,
    KC_SPACE = 0x34,
    KC_DEL = 0x39,
    KC_UP = 0x3A,
    KC_LEFT = 0x3B,
    KC_RIGHT = 0x3C,
    KC_DOWN = 0x3D,
    KC_HOMECLR = 0x3E,
    KC_HELP = 0x3F,
    KC_TEN_MINUS = 0x40,
    KC_TEN_7 = 0x42,
    KC_TEN_8 = 0x43,
    KC_TEN_9 = 0x44,
    KC_TEN_4 = 0x46,
    KC_TEN_5 = 0x47,
    KC_TEN_6 = 0x48,
    KC_TEN_1 = 0x4A,
    KC_TEN_2 = 0x4B,
    KC_TEN_3 = 0x4C,
    KC_TEN_0 = 0x4E,
};

// Key tables (sb_kind).
enum : int {
    SB_MM = 0,    // main menu, quit dialog
    SB_LES = 1,   // era list
    SB_QS = 3,    // answer choices
    SB_MF = 6,    // file menus
    SB_INT = 7,   // ten-key year entry
};

// Command codes (sb_cmd) of the main menu table.
enum : int {
    MM_CHOICE = 0,
    MM_KEY_S = 20,
    MM_KEY_TAB = 21,
    MM_KEY_HOMECLR = 22,
    MM_KEY_R = 23,
    MM_KEY_Q = 24,
    MM_KEY_A = 25,
    MM_KEY_X = 26,
};

// Command codes of the era list.
enum : int {
    LES_TOGGLE = 0,
    LES_CONFIRM = 1,
    LES_CLEARALL = 2,
    LES_SELECTALL = 3,
};

// Command codes of the answer choices.
enum : int {
    QS_ANSWER = 0,
    QS_QUIT = 1,
    QS_DEL = 2,
    QS_BS = 3,
    QS_MINUS = 4,
    QS_HELP = 5,
    QS_HOMECLR = 6,
};

// Command codes of the file menus.
enum : int {
    MF_CHOICE = 0,
    MF_ESC = 1,
};

// Values (sb_cur) of the ten-key table beyond the digits 0-9.
enum : int {
    INT_ESC = 10,
    INT_BS = 11,
    INT_DEL = 12,
    INT_RETURN = 13,
};

class ScanBase {
public:
    std::int16_t sb_cur = 0;       // current item; for the ten-key table, the key's value
    std::int16_t sb_ismouse = 0;   // 1 = this scan uses the mouse
    std::int16_t sb_x0 = 0;        // text column and row of item 0's tag
    std::int16_t sb_y0 = 0;
    std::int16_t sb_dx = 0;        // text columns and rows between neighbouring tags
    std::int16_t sb_dy = 0;
    std::int16_t sb_mstepx = 0;    // mouse units per item; the list runs along the
    std::int16_t sb_mstepy = 0;    //   axis whose step is not 0
    std::int16_t sb_count = 0;     // number of items
    std::int16_t sb_kind = 0;      // key table
    std::int16_t sb_tagcol = 13;   // text colour code of the current item's tag
    std::int16_t sb_mestype = 0;   // 3 = main-menu help lines
    std::int16_t sb_cmd = 0;       // command code of the key that ended the scan
    std::int16_t sb_done = 0;      // 1 when the loop is to end

    void set(int x0, int y0, int dx, int dy, int mstepx, int mstepy, int count, int kind);
    void getismouse(int f);
    void gettagcol(int c);
    void getmestype(int t);
    int saycmd();
    // ">" in sb_tagcol at the current item's tag, " " in code 0 at the others.
    void tag();
    // "  " in code 0 at every tag.
    void tagclr();
};

class Scan : public ScanBase {
public:
    // List scan for the main menu table and the answer choices: the mouse loop when
    // sb_ismouse is 1, else the key loop. Returns the final sb_cur.
    int kscan(int start);
    // Key loop of the era list, with its column tags; never uses the mouse.
    int kscan_les(int start);
    // Ten-key loop: returns the key's value (0-9 digits, INT_ESC ... INT_RETURN).
    int kscan();
    void table(int key);
    // Era-list tags: item i at column sb_x0 + 5*(i/11), row sb_y0 + sb_dy*(i%11).
    void mytag();
    void mytagclr();
    // Main-menu help line of item i at column 25, row 19 (when sb_mestype is 3).
    void keyinf(int i);

    void MM_table(int key);
    void LES_table(int key);
    void QS_table(int key);
    void INT_table(int key);
};

class FScan : public ScanBase {
public:
    // As Scan::kscan(int) with the file-menu table and no help line.
    int kscan(int start);
    void table(int key);

    void MF_table(int key);
};
