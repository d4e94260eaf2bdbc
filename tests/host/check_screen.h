// A small screen that exercises graphics, graphic text, the text screen, the beeper and
// the keyboard through the services, for checking the headless host end to end.
#pragma once

// Draws the screen, beeps once (2000 Hz for 50 ms), waits for a key and restores the
// text screen. Returns 0, or 1 after "Graphics error" when graphics cannot start.
int run_check_screen();
