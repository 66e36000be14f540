// DC blocker: decay of a DC step by the pole, the flush of tiny outputs to exact zero, stereo sides.
#include "synth/dc_blocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects_support.h"
#include "synth/numeric.h"

using namespace effects_test;

namespace {

TEST(DcBlocker, DcStepDecaysByThePoleOntoTheOffsetGrid) {
    constexpr double grid = 1.0 / 2199023255552.0;  // 2^-41, the float spacing next to 2^-18
    for (int32_t rate : {44100, 48000}) {
        const float pole = rates_at(rate).dc_pole;
        DcBlocker blocker{};
        dc_blocker_reset(blocker);
        std::vector<float> x(40000, 1.0f);
        dc_blocker_process(blocker, pole, x.data(), static_cast<uint32_t>(x.size()));
        SCOPED_TRACE(rate);
        EXPECT_EQ(x[0], 1.0f);
        for (int n : {1, 10, 100, 1000, 3000})
            EXPECT_NEAR(x[n], std::pow(static_cast<double>(pole), n), 2e-5) << n;
        // Small outputs are rounded onto the 2^-41 grid of the offset, so the tail never enters the
        // denormal range: it stops where one more factor R no longer moves it by half a grid step.
        for (size_t i = 0; i < x.size(); ++i) {
            const double steps = x[i] / grid;
            if (x[i] < 1e-6f) {
                ASSERT_EQ(steps, std::floor(steps)) << i;
            }
        }
        const double stall = 0.5 / (1.0 - pole) * grid;
        EXPECT_GT(x.back(), 0.0f);
        EXPECT_LE(x.back(), stall * 1.01);
        EXPECT_EQ(x.back(), x[x.size() - 1000]);
    }
}

TEST(DcBlocker, TinyOutputIsFlushedButSmallSignalsPass) {
    const float pole = rates_at(44100).dc_pole;
    struct Case {
        float y_prev, x;
        bool flushed;
    } const cases[] = {
        {1e-14f, 0.0f, true},   // pole * 1e-14 is far below the offset's half step (2^-42)
        {1e-12f, 0.0f, false},  // above it: kept, rounded to the offset's grid
        {0.0f, 3e-13f, false},
        {0.0f, 2e-13f, true},
    };
    for (const auto& c : cases) {
        DcBlocker blocker{0.0f, c.y_prev};
        float x = c.x;
        dc_blocker_process(blocker, pole, &x, 1);
        if (c.flushed) {
            EXPECT_EQ(x, 0.0f) << c.y_prev << " " << c.x;
        } else {
            EXPECT_NE(x, 0.0f) << c.y_prev << " " << c.x;
            EXPECT_NEAR(x, c.x + pole * c.y_prev, 1.0 / 4398046511104.0);
        }
        EXPECT_EQ(blocker.y_prev, x);
        EXPECT_EQ(blocker.x_prev, c.x);
    }
}

TEST(DcBlocker, StereoSidesAreIndependentAndMatchMono) {
    const float pole = rates_at(44100).dc_pole;
    const std::vector<float> left = noise(300, 1.0f, 1), right = sine(300, 0.01, 0.5);
    std::vector<float> pairs = interleave(left, right);
    StereoDcBlocker stereo{};
    stereo_dc_blocker_reset(stereo);
    stereo_dc_blocker_process(stereo, pole, pairs.data(), 300);
    for (int side = 0; side < 2; ++side) {
        std::vector<float> mono = side == 0 ? left : right;
        DcBlocker blocker{};
        dc_blocker_process(blocker, pole, mono.data(), 300);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(pairs[2 * i + side], mono[i]) << side << " " << i;
        EXPECT_EQ(stereo.side[side].y_prev, blocker.y_prev);
        EXPECT_EQ(stereo.side[side].x_prev, blocker.x_prev);
    }
}

}  // namespace
