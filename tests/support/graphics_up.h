// Brings graphics up on the current (headless) machine as the entry routine does: the
// linked-in driver and script font, initgraph, the 20-row text screen.
#pragma once

#include "gfx/graphics.h"
#include "input/pc98.h"

namespace ktdtest {

inline int start_graphics()
{
    registerfarbgidriver(PC98_driver_far);
    registerbgifont(script_font_far);
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
    textmode(1);
    return graphresult();
}

} // namespace ktdtest
