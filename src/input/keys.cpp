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
    const unsigned word = pc98key(1);
    if (word == 0)
        return -1;
    pc98key(5);
    return key_code(word);
}
