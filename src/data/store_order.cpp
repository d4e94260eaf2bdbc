/*
 * Fills the first n entries of the question order, shuffled or in file order, and zeroes the first
 * n store counters.
 */
#include <algorithm>

#include "data/store.h"
#include "input/random.h"

void Array::getarr(int shuffle, int n)
{
    n = std::clamp(n, 0, static_cast<int>(kOrderTable));
    if (shuffle == 1) {
        Random rnd;
        rnd.get(n, n);
        for (int i = 0; i < n; ++i) a_order[i] = static_cast<std::int16_t>(rnd.num(i));
    } else {
        for (int i = 0; i < n; ++i) a_order[i] = static_cast<std::int16_t>(i);
    }
    for (int i = 0; i < n; ++i) a_used[i] = 0;
}
