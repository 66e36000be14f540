#include <gtest/gtest.h>

#include "gl/random.h"

namespace {

// The first values from the seed, carry fixed at 0. Working for the first step (hex, 32 bits):
//   s          = d000d49d
//   s >> 11    = 001a001a,  s << 22 = 27400000  ->  t = 275a001a
//   bit 10 of s (d49d = 1101 0100 1001 1101: bit 10 is 1) -> c_out = 1
//   u          = s + 17 + 1 = d000d4af
//   low 16     = d4af ^ 001a = d4b5             ->  u = d000d4b5
//   u * t      = u * 001a + (u * 275a << 16)
//              = (000d4b50 + 8006a5a8 + a001a96a) + (d4b5 * 275a = 20b25aa2, low 16 -> 5aa20000)
//              = 20159a62 + 5aa20000 = 7ab79a62
//   s'         = 7ab79a62 ^ 275a001a = 5ded9a78
// Second step: s = 5ded9a78, t = 000bbdb3 | 9e000000 = 9e0bbdb3, bit 10 of 9a78 is 0, u = 5ded9a89,
// low 16 = 9a89 ^ bdb3 = 273a -> u = 5ded273a, u * t = 3e463f8e, s' = 3e463f8e ^ 9e0bbdb3 = a04d823d.
// The remaining rows repeat the same steps (checked with a separate script).
struct RandomStep {
    uint32_t value;
    int32_t mod_8;   // C remainder of the value read as signed 32 bits
    int32_t mod_64;
};
constexpr RandomStep first_steps[] = {
    {0x5ded9a78u, 0, 56},  {0xa04d823du, -3, -3}, {0x4fc02510u, 0, 16}, {0xb79fbc9cu, -4, -36},
    {0xe4bbfa28u, 0, -24}, {0x3c0be8c5u, 5, 5},   {0x2a794202u, 2, 2},  {0xdd230910u, 0, -48},
};

TEST(NextRandom, FollowsTheHandComputedSequenceFromTheSeed) {
    random_state = random_seed;
    for (const RandomStep& step : first_steps) {
        EXPECT_EQ(next_random(), step.value);
        EXPECT_EQ(random_state, step.value);
    }
}

TEST(NextRandom, SignedRemaindersAreNegativeWhenBit31IsSet) {
    random_state = random_seed;
    for (const RandomStep& step : first_steps) EXPECT_EQ(next_random_remainder(8), step.mod_8) << std::hex << step.value;
    random_state = random_seed;
    for (const RandomStep& step : first_steps)
        EXPECT_EQ(next_random_remainder(64), step.mod_64) << std::hex << step.value;
}

}  // namespace
