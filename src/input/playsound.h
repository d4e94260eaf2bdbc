// The beeper signals.
#pragma once

enum : int {
    ALARM_RIGHT = 0,   // rising run, 320 ms
    ALARM_WRONG = 1,   // low buzz, 240 ms
    ALARM_PIP = 2,     // short pip, 140 ms
};

class PlaySound {
public:
    // Plays signal `kind` (others: nothing) and leaves the beeper silent; returns 0.
    int alarm(int kind);
};
