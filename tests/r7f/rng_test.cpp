#include "r7f/rng.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The reference sequence from seed 0: every later check leans on it.
TEST(Rng, SeedZeroGivesTheKnownSequence)
{
    R7F_RNG_STATE state;
    r7f_srand(&state, 0);
    EXPECT_EQ(r7f_rand(&state), 38);
    EXPECT_EQ(state.seed, 2531011u);
    EXPECT_EQ(r7f_rand(&state), 7719);
    // The third value needs all 16 upper bits: a 15-bit mask would give 21238.
    EXPECT_EQ(r7f_rand(&state), 54006);
}

TEST(Rng, SameSeedRepeatsAndStatesAreIndependent)
{
    R7F_RNG_STATE a;
    R7F_RNG_STATE b;
    r7f_srand(&a, 12345);
    r7f_srand(&b, 12345);
    std::vector<int> first;
    for (int i = 0; i < 100; i++) {
        first.push_back(r7f_rand(&a));
    }
    R7F_RNG_STATE other;
    r7f_srand(&other, 99);
    for (int i = 0; i < 100; i++) {
        r7f_rand(&other); // must not disturb b
        ASSERT_EQ(r7f_rand(&b), first[i]) << "draw " << i;
    }
}

TEST(Rng, RandStaysInSixteenBits)
{
    R7F_RNG_STATE state;
    r7f_srand(&state, 0xdeadbeef);
    bool above_15_bits = false;
    for (int i = 0; i < 10000; i++) {
        const int value = r7f_rand(&state);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 65535);
        above_15_bits = above_15_bits || value > 32767;
    }
    EXPECT_TRUE(above_15_bits);
}

// r7f_random is one step of r7f_rand reduced to the range; a twin generator
// drawn with r7f_rand shows both the value and that exactly one step was taken.
TEST(Rng, RandomReducesOneStepToTheRange)
{
    struct Case {
        int n;
        int want_max; // largest value allowed
    };
    const Case cases[] = {
        {1, 0},
        {2, 1},
        {7, 6},
        {100, 99},
        {65536, 65535},
        {1000000, 65535},
        // An empty range gives 0 but still consumes its step.
        {0, 0},
        {-1, 0},
        {-65536, 0},
    };
    for (const Case &c : cases) {
        R7F_RNG_STATE state;
        R7F_RNG_STATE twin;
        r7f_srand(&state, 777);
        r7f_srand(&twin, 777);
        for (int i = 0; i < 200; i++) {
            const int got = r7f_random(&state, c.n);
            const int raw = r7f_rand(&twin);
            ASSERT_EQ(got, c.n > 0 ? raw % c.n : 0) << "n: " << c.n << " draw " << i;
            ASSERT_GE(got, 0) << "n: " << c.n;
            ASSERT_LE(got, c.want_max) << "n: " << c.n;
            ASSERT_EQ(state.seed, twin.seed) << "n: " << c.n << " draw " << i;
        }
    }
}

TEST(Rng, DrandTakesThreeStepsLastOneMostSignificant)
{
    R7F_RNG_STATE state;
    r7f_srand(&state, 0);
    // Upper halves 38, 7719, 54006 from seed 0.
    const double want = 54006 / 65536.0 + 7719 / 4294967296.0 + 38 / 281474976710656.0;
    EXPECT_DOUBLE_EQ(r7f_drand(&state), want);

    R7F_RNG_STATE twin;
    r7f_srand(&twin, 0);
    for (int i = 0; i < 3; i++) {
        r7f_rand(&twin);
    }
    EXPECT_EQ(state.seed, twin.seed);
    EXPECT_EQ(r7f_rand(&state), r7f_rand(&twin));
}

TEST(Rng, DrandStaysBelowOne)
{
    R7F_RNG_STATE state;
    r7f_srand(&state, 42);
    for (int i = 0; i < 10000; i++) {
        const double value = r7f_drand(&state);
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
    }
}

TEST(Rng, DrandomScalesDrand)
{
    const double maxima[] = {1.0, 10.0, 0.5, -3.0, 0.0};
    for (double max : maxima) {
        R7F_RNG_STATE state;
        R7F_RNG_STATE twin;
        r7f_srand(&state, 5);
        r7f_srand(&twin, 5);
        for (int i = 0; i < 50; i++) {
            ASSERT_DOUBLE_EQ(r7f_drandom(&state, max), r7f_drand(&twin) * max) << "max: " << max;
        }
    }
}

TEST(Rng, NullStateYieldsZero)
{
    r7f_srand(nullptr, 1);
    EXPECT_EQ(r7f_rand(nullptr), 0);
    EXPECT_EQ(r7f_random(nullptr, 10), 0);
    EXPECT_EQ(r7f_drand(nullptr), 0.0);
    EXPECT_EQ(r7f_drandom(nullptr, 5.0), 0.0);
}

} // namespace
