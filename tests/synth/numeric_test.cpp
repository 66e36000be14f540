#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "synth/numeric.h"
#include "synth/rate_constants.h"

TEST(Numeric, RoundToInt32TiesToEvenAndOutOfRange) {
    struct Case {
        float x;
        int32_t expected;
    };
    // 0.49999997 and 8388609 would come out one too high if the code added 0.5 and truncated,
    // because the float sum itself rounds up.
    const Case cases[] = {
        {0.5f, 0},          {1.5f, 2},           {2.5f, 2},           {-0.5f, 0},
        {-1.5f, -2},        {-2.5f, -2},         {0.49999997f, 0},    {-3.7f, -4},
        {8388609.0f, 8388609},                   {2147483520.0f, 2147483520},  // largest float below 2^31
        {-2147483648.0f, INT32_MIN},             // in range: exactly -2^31
        {2147483648.0f, INT32_MIN},              // 2^31 is out of range
        {1e10f, INT32_MIN}, {-1e10f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(round_to_int32(c.x), c.expected) << "x = " << c.x;
    // The 0x80000000 result doubles to 0 as a phase: a colour of 128 is a break point of 0.
    EXPECT_EQ(2u * round_to_uint32_bits(1.0f * 2147483648.0f), 0u);
}

TEST(Numeric, FastSineFollowsSineOverSeveralCycles) {
    float worst = 0.0f;
    for (int i = -4000; i <= 4000; ++i) {
        // Covers -20 to 20 radians, a little over three cycles on each side of zero.
        const float x = static_cast<float>(i) * 0.005f;
        worst = std::fmax(worst, std::fabs(fast_sine(x) - static_cast<float>(std::sin(static_cast<double>(x)))));
    }
    EXPECT_LT(worst, 2e-4f);  // negative arguments included
    EXPECT_EQ(fast_sine(0.0f), 0.0f);
}

TEST(Numeric, RemainderOfTwoPiIsTheLibrarysFmodToTheBit) {
    auto same = [](float x) {
        const float expected = std::fmod(x, two_pi_float), actual = remainder_two_pi(x);
        if (std::isnan(expected) && std::isnan(actual)) return true;
        return std::memcmp(&expected, &actual, sizeof(float)) == 0;
    };
    // A spread of every size and sign: each 509th bit pattern.
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 509) {
        const float x = std::bit_cast<float>(static_cast<uint32_t>(bits));
        ASSERT_TRUE(same(x)) << x;
    }
    // Around the multiples of 2 pi, where the quotient's estimate can be one off and the remainder is 0
    // or nearly 2 pi, up to the largest size computed in double.
    for (double k = 1; k * two_pi_float < 2147483648.0; k = k < 4096 ? k + 1 : std::floor(k * 1.0007)) {
        const float near = static_cast<float>(k * two_pi_float);
        for (int32_t step = -3; step <= 3; ++step) {
            const float x = std::bit_cast<float>(std::bit_cast<uint32_t>(near) + step);
            ASSERT_TRUE(same(x)) << x;
            ASSERT_TRUE(same(-x)) << -x;
        }
    }
    for (float x : {0.0f, -0.0f, two_pi_float, -two_pi_float, 2147483520.0f, -2147483648.0f, 2147483648.0f,
                    1e-45f, -1e-45f, INFINITY, -INFINITY, NAN})
        EXPECT_TRUE(same(x)) << x;
    EXPECT_TRUE(std::signbit(remainder_two_pi(-2.0f * two_pi_float)));  // -0, as fmod gives
}

TEST(Numeric, RateConstantsPerSampleRate) {
    struct Case {
        int32_t rate;
        uint32_t frame_length;
    };
    // The expected frame length is 128 scaled by rate / 44100 and rounded up: 48000 gives 139.3,
    // so 140, and 96000 gives 278.6, so 279.
    for (const Case c : {Case{44100, 128}, Case{48000, 140}, Case{22050, 64}, Case{96000, 279}}) {
        RateConstants k;
        compute_rate_constants(k, c.rate);
        EXPECT_EQ(k.frame_length, c.frame_length) << c.rate;
        EXPECT_FLOAT_EQ(k.frame_reciprocal, 1.0f / static_cast<float>(c.frame_length));
        EXPECT_FLOAT_EQ(k.rate_scale, 44100.0f / static_cast<float>(c.rate));
        EXPECT_NEAR(k.base_increment / 4294967296.0 * c.rate, 130.812793, 1e-3);  // pitch 60 is 130.81 Hz
        EXPECT_NEAR(k.dc_pole, 1.0 - 126.0 / c.rate, 1e-7);
        // atan2 recovers the angle per sample from the stored pair, here for 150 Hz: about 0.02137
        // radians at a rate of 44100.
        EXPECT_NEAR(std::atan2(k.bass_sine, k.bass_cosine), 2 * M_PI * 150.0 / c.rate, 1e-6);
    }
}
