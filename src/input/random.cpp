#include "input/random.h"

#include "input/pc98.h"

#include <algorithm>

namespace {

// Seeding once per process keeps two shuffles within one clock second apart, while a run
// stays reproducible from the clock's start value.
bool g_seeded = false;

} // namespace

void Random::reseed_for_test() { g_seeded = false; }

void Random::get(int n, int k)
{
    if (!g_seeded) {
        pc_srand(static_cast<unsigned>(pc_time()));
        g_seeded = true;
    }
    n = std::clamp(n, 0, kMax);
    k = std::clamp(k, 0, n);

    std::array<std::int16_t, kMax> a{};
    for (int i = 0; i < n; ++i)
        a[i] = static_cast<std::int16_t>(i);
    int m = n;
    for (int i = 0; i < k; ++i) {
        const int j = pc_rand() % m;
        rnd_tab[i] = a[j];
        --m;
        // Close the gap: the numbers left stay in ascending order.
        for (int t = j; t < m; ++t)
            a[t] = a[t + 1];
    }
}

int Random::num(int i)
{
    if (i < 0 || i >= kMax)
        return 0;
    return rnd_tab[i];
}
