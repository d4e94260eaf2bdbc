#include "input/keys.h"

#include "input/pc98.h"

namespace {

// Holds the Ctrl-Break checking state at `value` for one read and puts the old state
// back, also when the read is cut short by a quit.
class BreakState {
public:
    explicit BreakState(int value) : saved_(getcbrk()) { setcbrk(value); }
    ~BreakState() { setcbrk(saved_); }
    BreakState(const BreakState&) = delete;
    BreakState& operator=(const BreakState&) = delete;

private:
    int saved_;
};

int key_code(unsigned word) { return static_cast<int>((word >> 8) & 0xFF); }

} // namespace

int Key::get()
{
    BreakState brk(0);
    return key_code(pc98key(0));
}

int NoWaitKey::get()
{
    BreakState brk(5);
    // The read without waiting alone: the look at the buffer lets the host wait for the
    // next event, and a poll must come back at once. The loops that poll wait where a
    // pass has finished.
    const unsigned word = pc98key(5);
    return word == 0 ? -1 : key_code(word);
}
