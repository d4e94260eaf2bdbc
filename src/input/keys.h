// Key reads: the key code (high byte of the keyboard's key word), 0-255.
#pragma once

class Key {
public:
    // Waits for a key and returns its code.
    int get();
};

class NoWaitKey {
public:
    // The code of the waiting key (removed from the buffer), or -1 when none waits; never
    // waits itself.
    int get();
};
