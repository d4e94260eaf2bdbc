// The farewell and file-failure notices, the graphics-failure message and the
// go-on-or-return dialog shown after each question set.
#pragma once

#include "gfx/panel.h"

class MenuMes : public Panel {
public:
    // Codes 0 and 1 end the process (status 1) after a key; any other code rings the bell.
    void say_error(int code);
    // Code 3: the farewell; any other code: the file-failure notice. Waits for a key.
    void say_bye(int code);
};

class MenuQuit : public Panel {
public:
    // 0 for "続ける", 1 for "ﾒﾆｭｰへ".
    int on();
};
