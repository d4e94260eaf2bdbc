/*
 * Plays short beeper signals as blocking runs of tones, so alarm() returns only after the whole
 * signal has sounded.
 */
#include "input/playsound.h"

#include "input/pc98.h"

namespace {

void tone(unsigned hz, unsigned ms)
{
    // The tone is left on after the delay: the next one changes the pitch without a gap, and
    // alarm() does the silencing.
    sound(hz);
    delay(ms);
}

} // namespace

int PlaySound::alarm(int kind)
{
    switch (kind) {
    case ALARM_RIGHT:
        tone(600, 80);
        tone(800, 80);
        tone(1000, 80);
        tone(1200, 80);
        break;
    case ALARM_WRONG:
        for (int i = 0; i < 3; ++i) {
            tone(100, 40);
            tone(80, 40);
        }
        break;
    case ALARM_PIP:
        tone(4000, 100);
        tone(1200, 40);
        break;
    default:
        break;
    }
    // Every signal ends on the same closing tone, silenced at once.
    sound(2000);
    nosound();
    return 0;
}
