/*
 * Runs the key readers, the alarm sounds and the shuffle on a scripted screen whose key queue,
 * sound log and clock can be read back. Keys come either from the script or straight from the
 * machine's key queue, and a reader returns the high byte of the code. The generator behind the
 * shuffle outlives a single Random object, so the random tests call reseed_for_test before their
 * first draw.
 */
#include "input/keys.h"
#include "input/playsound.h"
#include "input/random.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "support/screen.h"

namespace {

using ktdtest::Screen;

TEST(NoWaitKeyTest, NeverWaitsAndAnswersEscAsZero)
{
    Screen s("key A\n");
    NoWaitKey k;
    EXPECT_EQ(k.get(), -1);   // the scripted key is still to come: the poll did not wait for it
    EXPECT_FALSE(s.host().script_finished());
    s.m().keys.push_back(0x001B);
    // The result is the high byte of the queued code, so 0x001B gives 0x00. A waiting Esc is
    // therefore 0 and stays distinct from the -1 for an empty queue.
    EXPECT_EQ(k.get(), 0x00);
    EXPECT_TRUE(s.m().keys.empty());
}

TEST(NoWaitKeyTest, TakesTheFirstOfTwoWaitingKeysAndRestoresBreakChecking)
{
    Screen s;
    s.m().keys.push_back(0x3A00);
    s.m().keys.push_back(0x1C0D);
    // Both break-check settings are tried, 1 here and 0 below, so a reader that left a fixed value
    // behind would fail one of them.
    setcbrk(1);
    NoWaitKey k;
    EXPECT_EQ(k.get(), 0x3A);
    EXPECT_EQ(getcbrk(), 1);
    ASSERT_EQ(s.m().keys.size(), 1u);
    EXPECT_EQ(s.m().keys.front(), 0x1C0D);
    setcbrk(0);
    EXPECT_EQ(k.get(), 0x1C);
    EXPECT_EQ(getcbrk(), 0);
}

TEST(KeyTest, WaitsForAKeyAndRestoresBreakChecking)
{
    Screen s("mouse 5 5\nkey HELP\n");
    setcbrk(1);
    Key k;
    EXPECT_EQ(k.get(), 0x3F);
    EXPECT_EQ(getcbrk(), 1);
}

TEST(PlaySoundTest, SignalsMatchTheTableAndEndOnTheClosingTone)
{
    using L = std::vector<std::string>;
    const L close = {"sound 2000", "nosound"};
    struct Case {
        int kind;
        L log;
        // Sum of the delays in log: four of 80 make 320. The closing tone adds no time.
        int ms;
    } cases[] = {
        {0, {"sound 600", "delay 80", "sound 800", "delay 80", "sound 1000", "delay 80",
             "sound 1200", "delay 80"}, 320},
        {1, {"sound 100", "delay 40", "sound 80", "delay 40", "sound 100", "delay 40",
             "sound 80", "delay 40", "sound 100", "delay 40", "sound 80", "delay 40"}, 240},
        {2, {"sound 4000", "delay 100", "sound 1200", "delay 40"}, 140},
        {3, {}, 0},
        {-1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Screen s;
        const auto start = s.host().now_ms();
        PlaySound snd;
        EXPECT_EQ(snd.alarm(c.kind), 0);
        L want = c.log;
        want.insert(want.end(), close.begin(), close.end());
        EXPECT_EQ(s.host().log(), want);
        EXPECT_EQ(s.host().now_ms() - start, c.ms);
    }
}

std::vector<int> permutation(Random& r, int n)
{
    r.get(n, n);
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(r.num(i));
    return v;
}

bool is_permutation_of_range(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != static_cast<int>(i))
            return false;
    return true;
}

TEST(RandomTest, SmallCasesArePermutations)
{
    Screen s;
    Random::reseed_for_test();
    Random r;
    EXPECT_EQ(permutation(r, 1), std::vector<int>{0});
    EXPECT_TRUE(is_permutation_of_range(permutation(r, 5)));
    EXPECT_TRUE(is_permutation_of_range(permutation(r, 600)));
    // A marker in the table: get(0, 0) has to leave it alone, and num(0) reads it back.
    r.rnd_tab[0] = 77;
    r.get(0, 0);   // draws nothing
    EXPECT_EQ(r.num(0), 77);
}

TEST(RandomTest, DrawsWithoutReplacementFromTheAscendingRemainder)
{
    Screen s;
    Random::reseed_for_test();
    Random r;
    const auto got = permutation(r, 10);
    // The first call seeds the generator from the clock; replay the same draws.
    pc_srand(static_cast<unsigned>(pc_time()));
    std::vector<int> rest(10);
    std::iota(rest.begin(), rest.end(), 0);
    std::vector<int> want;
    while (!rest.empty()) {
        // A draw indexes the numbers still left. From ten, a draw of 23 gives 23 % 10 = 3 and
        // takes 3; from the remaining nine, a draw of 12 gives 12 % 9 = 3 and takes 4.
        const std::size_t j = static_cast<std::size_t>(pc_rand()) % rest.size();
        want.push_back(rest[j]);
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j));
    }
    EXPECT_EQ(got, want);
}

TEST(RandomTest, ShufflesInTheSameSecondDiffer)
{
    Screen s;
    Random::reseed_for_test();
    Random r;
    const auto first = permutation(r, 300);
    const auto second = permutation(r, 300);
    EXPECT_NE(first, second);
    const auto five_a = permutation(r, 5);
    const auto five_b = permutation(r, 5);
    const auto five_c = permutation(r, 5);
    // Only 120 orders of five exist, so two equal shuffles in a row can be chance. The test fails
    // when all three are equal.
    EXPECT_FALSE(five_a == five_b && five_b == five_c);
}

TEST(RandomTest, TheSameClockStartGivesTheSameSequenceOfPermutations)
{
    auto run = [](std::int64_t clock) {
        Screen s("", ktdtest::with_clock(clock));
        // Without this the second run would carry on with the generator where the first left it
        // and ignore its own clock.
        Random::reseed_for_test();
        Random r;
        std::vector<std::vector<int>> seq;
        for (int n : {300, 5, 10, 300})
            seq.push_back(permutation(r, n));
        return seq;
    };
    EXPECT_EQ(run(1234567890), run(1234567890));
    EXPECT_NE(run(1234567890), run(1234567891));
}

} // namespace
