// Random permutations: drawing without replacement on the machine's generator.
#pragma once

#include <array>
#include <cstdint>

class Random {
public:
    static constexpr int kMax = 600;

    std::array<std::int16_t, kMax> rnd_tab{};

    // First k entries of rnd_tab: k different numbers of 0 ... n-1 in random order.
    // The generator is seeded from the clock once per process, at the first call.
    void get(int n, int k);
    int num(int i);

    // Makes the next get() seed the generator from the clock again.
    static void reseed_for_test();
};
