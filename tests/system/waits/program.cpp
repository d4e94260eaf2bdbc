// A program that waits in an import that suspends, reached directly, through a virtual
// call, through a function pointer and through an exception trampoline; a second class
// of the same virtual signature never waits.
#include <emscripten.h>

#include <cstdio>

EM_ASYNC_JS(int, fx_wait, (int ms), { await new Promise(resolve => setTimeout(resolve, ms)); return ms; });

struct Waiter {
    virtual ~Waiter() = default;
    virtual int wait(int ms) = 0;
};

struct Sleeper final : Waiter {
    int wait(int ms) override { return fx_wait(ms); }
};

struct Counter final : Waiter {
    int n = 0;
    int wait(int ms) override { return n += ms; }
};

__attribute__((noinline)) int through_virtual(Waiter& w, int ms) { return w.wait(ms) + 1; }

__attribute__((noinline)) int pause_briefly(int ms) { return fx_wait(ms); }
__attribute__((noinline)) int count_only(int ms) { return ms * 3; }
using Step = int (*)(int);
__attribute__((noinline)) Step pick(int which) { return which > 1 ? count_only : pause_briefly; }
__attribute__((noinline)) int through_pointer(Step step, int ms) { return step(ms) + 2; }

__attribute__((noinline)) int may_throw(int ms) {
    if (ms < 0) throw ms;
    return fx_wait(ms);
}
__attribute__((noinline)) int through_invoke(int ms) {
    try {
        return may_throw(ms);
    } catch (int) {
        return -1;
    }
}

int main(int argc, char**) {
    Sleeper sleeper;
    Counter counter;
    Waiter* w = argc > 5 ? static_cast<Waiter*>(&counter) : &sleeper;
    std::printf("%d\n", through_virtual(*w, 1) + through_pointer(pick(argc), 1) + through_invoke(argc));
    return 0;
}
