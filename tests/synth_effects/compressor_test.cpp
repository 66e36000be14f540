// Compressor: parameter mapping, the off path, the lookahead delay, the gain law, detection modes, the
// mode-change reset and the rise from zero gains.
#include "synth/compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effects_support.h"
#include "synth/numeric.h"

using namespace effects_test;

namespace {

struct Settings {
    float mode = 1, stereo = 1, auto_gain = 1, lookahead = 0, threshold = 128, ratio = 0, attack = 0,
          release = 0, output_gain = 64;
};

struct CompressorFixture {
    std::unique_ptr<Compressor> c = std::make_unique<Compressor>();
    float level_left[max_frame_length], level_right[max_frame_length];
    CompressorFixture() { compressor_reset(*c); }
    void set(const Settings& s) {
        const float p[9] = {s.mode,  s.stereo, s.auto_gain, s.lookahead,  s.threshold,
                            s.ratio, s.attack, s.release,   s.output_gain};
        compressor_set_parameters(*c, p);
    }
    // Runs the pairs through in frames of the given size.
    void run(std::vector<float>& pairs, uint32_t frame = 128) {
        const uint32_t n = static_cast<uint32_t>(pairs.size() / 2);
        for (uint32_t start = 0; start < n; start += frame)
            compressor_process(*c, pairs.data() + 2 * start, std::min(frame, n - start), level_left, level_right);
    }
};

TEST(CompressorParameters, Mapping) {
    struct ModeCase {
        float mode, stereo;
        int32_t index;
    } const modes[] = {{0, 0, 5}, {0, 1, 7}, {1, 0, 0}, {1, 1, 2}, {2, 0, 1}, {2, 1, 3}};
    for (const auto& m : modes) {
        CompressorFixture f;
        Settings s;
        s.mode = m.mode;
        s.stereo = m.stereo;
        f.set(s);
        EXPECT_EQ(f.c->mode_index, m.index) << m.mode << " " << m.stereo;
    }
    struct LookaheadCase {
        float p;
        int32_t samples;
    } const lookaheads[] = {{0, 0}, {1, 44}, {127, 5601}, {128, 5645}, {255, 5699}};  // 255: held inside the line
    for (const auto& l : lookaheads) {
        CompressorFixture f;
        Settings s;
        s.lookahead = l.p;
        f.set(s);
        EXPECT_EQ(f.c->lookahead, l.samples) << l.p;
    }
    // The stored main compressor: 2, 1, 1, 127, 115, 32, 5, 127, 67.
    CompressorFixture f;
    f.set({2, 1, 1, 127, 115, 32, 5, 127, 67});
    const double t = 8.0 * std::exp2(10.0 * (115.0 / 128 - 1));
    EXPECT_EQ(f.c->mode_index, 3);
    EXPECT_EQ(f.c->lookahead, 5601);
    EXPECT_NEAR(f.c->inverse_threshold, 1.0 / t, 1e-6);
    EXPECT_FLOAT_EQ(f.c->output_gain, static_cast<float>(std::exp2(3.0 / 16)));  // auto gain: no factor T
    EXPECT_EQ(f.c->ratio, 0.25f);
    EXPECT_FLOAT_EQ(f.c->attack, static_cast<float>(std::exp2(-12.0 * 5 / 128)));
    EXPECT_FLOAT_EQ(f.c->release, static_cast<float>(std::exp2(-16.0 * 127 / 128)));
    // Without auto gain the output gain carries T.
    f.set({2, 1, 0, 127, 115, 32, 0, 127, 80});
    EXPECT_NEAR(f.c->output_gain, 2.0 * t, 1e-5);
    EXPECT_EQ(f.c->attack, 1.0f);
    f.set({2, 1, 0, 127, 0, 32, 128, 0, 80});
    EXPECT_FLOAT_EQ(f.c->inverse_threshold, 128.0f);
    EXPECT_FLOAT_EQ(f.c->attack, 1.0f / 4096.0f);
    EXPECT_EQ(f.c->release, 1.0f);
}

TEST(Compressor, OffPassesUndelayedAndTouchesNothing) {
    for (float stereo : {0.0f, 1.0f}) {
        CompressorFixture f;
        f.set({0, stereo, 1, 50, 20, 128, 0, 0, 100});
        std::vector<float> pairs = noise(600, 3.0f);
        const std::vector<float> before = pairs;
        f.run(pairs, 100);
        EXPECT_EQ(pairs, before);
        EXPECT_EQ(f.c->delay_index, 0u);
        EXPECT_EQ(f.c->lookahead_line[0][0], 0.0f);
    }
}

TEST(Compressor, LookaheadDelaysByLPlusOneSamplesAcrossFrames) {
    // Ratio 0 keeps the gain at 1; threshold 128 (T = 8) with auto gain scales by exactly 1/8.
    struct Case {
        float lookahead;
        uint32_t delay, frame;
    } const cases[] = {{0, 1, 128}, {0, 1, 7}, {1, 45, 128}, {1, 45, 1}, {10, 442, 100}};
    for (const auto& c : cases) {
        for (float mode : {1.0f, 2.0f}) {
            CompressorFixture f;
            f.set({mode, 1, 1, c.lookahead, 128, 0, 0, 0, 64});
            const std::vector<float> x = noise(2000, 1.0f, 5);
            std::vector<float> y = x;
            f.run(y, c.frame);
            for (uint32_t i = 0; i < 1000; ++i) {
                const float left = i < c.delay ? 0.0f : x[2 * (i - c.delay)] * 0.125f;
                const float right = i < c.delay ? 0.0f : x[2 * (i - c.delay) + 1] * 0.125f;
                ASSERT_EQ(y[2 * i], left) << "lookahead " << c.lookahead << " sample " << i;
                ASSERT_EQ(y[2 * i + 1], right) << "lookahead " << c.lookahead << " sample " << i;
            }
        }
    }
}

TEST(Compressor, GainLawAboveAndBelowThreshold) {
    // Peak detection, independent sides, attack and release 0 (coefficients 1: the gain is the target).
    // Threshold 128: T = 8, auto gain: a level at the threshold leaves at 1.0.
    struct Case {
        float ratio, input, output;
    } const cases[] = {
        {0, 24, 3},      // ratio 0: never reduced
        {64, 24, 1.5f},  // level 3 at ratio 1/2: 1 / (1 + 2 * 0.5)
        {128, 24, 1},    // ratio 1 limits to the threshold
        {128, 80, 1},
        {32, 40, 5.0f / 2.0f},  // level 5 at ratio 1/4: 1 / (1 + 4 * 0.25)
        {128, 4, 0.5f},  // below the threshold: gain 1
    };
    for (float stereo : {0.0f, 1.0f}) {
        for (const auto& c : cases) {
            CompressorFixture f;
            f.set({1, stereo, 1, 0, 128, c.ratio, 0, 0, 64});
            std::vector<float> pairs(2 * 300);
            for (int i = 0; i < 300; ++i) {
                pairs[2 * i] = c.input;
                // Independent peaks read magnitudes; the linked detector reads the mid signal.
                pairs[2 * i + 1] = stereo != 0.0f && i % 2 == 0 ? -c.input : c.input;
            }
            f.run(pairs);
            SCOPED_TRACE(testing::Message() << "stereo " << stereo << " ratio " << c.ratio << " input " << c.input);
            EXPECT_NEAR(pairs[2 * 299], c.output, 1e-5);
            EXPECT_NEAR(std::fabs(pairs[2 * 299 + 1]), c.output, 1e-5);
        }
    }
    // Threshold 127 (T about 7.58) with auto gain and output gain 64: full scale passes uncompressed,
    // scaled by 1/T.
    CompressorFixture f;
    f.set({1, 1, 1, 0, 127, 128, 0, 0, 64});
    std::vector<float> pairs = interleave(sine(400, 0.01, 1.0), sine(400, 0.02, 1.0));
    const std::vector<float> x = pairs;
    f.run(pairs);
    const double t = 8.0 * std::exp2(-10.0 / 128);
    for (int i = 1; i < 400; ++i) ASSERT_NEAR(pairs[2 * i], x[2 * (i - 1)] / t, 1e-6) << i;
}

TEST(Compressor, AttackAndReleaseSmoothTheGain) {
    // Attack 16 (coefficient 2^-1.5) pulls the gain down towards the target; release 8 (0.5) brings it
    // back up. A step of level 3 at ratio 1 has target 1/3.
    CompressorFixture f;
    f.set({1, 1, 1, 0, 128, 128, 16, 8, 64});
    std::vector<float> pairs(2 * 40, 24.0f);
    f.run(pairs);
    const double w = std::exp2(-1.5);
    double gain = 1.0;
    for (int i = 0; i < 40; ++i) {
        gain += (1.0 / 3.0 - gain) * w;
        const double delayed = i == 0 ? 0.0 : 3.0;
        ASSERT_NEAR(pairs[2 * i], delayed * gain, 1e-5) << i;
    }
    // Release: a fresh detector below the threshold gives target 1; from gain 1/4 the gain closes half
    // the distance per sample.
    CompressorFixture g;
    g.set({1, 1, 1, 0, 128, 128, 16, 8, 64});
    g.c->gain[0] = 0.25f;
    std::vector<float> quiet(2 * 20, 4.0f);
    g.run(quiet);
    gain = 0.25;
    for (int i = 0; i < 20; ++i) {
        gain += (1.0 - gain) * 0.5;
        const double delayed = i == 0 ? 0.0 : 0.5;
        ASSERT_NEAR(quiet[2 * i], delayed * gain, 1e-6) << i;
    }
}

TEST(Compressor, DetectorsLinkedAndIndependentPeakAndRms) {
    // Left a sine of amplitude 0.5 and right its negative: the mid signal is silent, each side is not.
    // Threshold 128 (1/T = 0.125). RMS of the sine 0.5 / sqrt 2 once the 8,192-sample window is full.
    struct Case {
        float mode, stereo;
        double level;  // expected level of each side after 9,000 samples
        double tolerance;
    } const cases[] = {
        // peak linked: the offset accumulates towards its floor 2^-18 / (1 - 0.9998)
        {1, 0, denormal_offset * (1 - std::pow(0.99980003f, 9000.0)) / (1 - 0.99980003f) * 0.125, 1e-6},
        {2, 0, 0.0, 1e-5},                                           // RMS linked: nearly 0
        {1, 1, 0.5 * 0.125, 0.01 * 0.0625},                          // peak independent
        {2, 1, 0.5 / std::sqrt(2.0) * 0.125, 1e-3 * 0.0442},        // RMS independent
    };
    for (const auto& c : cases) {
        CompressorFixture f;
        f.set({c.mode, c.stereo, 1, 0, 128, 0, 0, 0, 64});
        std::vector<float> left = sine(9000, 0.01, 0.5), right(9000);
        for (int i = 0; i < 9000; ++i) right[i] = -left[i];
        std::vector<float> pairs = interleave(left, right);
        f.run(pairs);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stereo " << c.stereo);
        const uint32_t last = (9000 - 1) % 128;
        EXPECT_NEAR(f.level_left[last], c.level, c.tolerance);
        EXPECT_NEAR(f.level_right[last], c.level, c.tolerance);
    }
}

TEST(Compressor, ModeChangeClearsDetectorsAndGainsButNotTheLookahead) {
    CompressorFixture f;
    f.set({1, 1, 1, 1, 128, 128, 0, 0, 64});  // peak independent, lookahead 44
    std::vector<float> loud(2 * 500, 40.0f);
    f.run(loud);
    ASSERT_LT(f.c->gain[0], 0.5f);
    ASSERT_GT(f.c->peak[0], 1.0f);
    // Same mode again: nothing is cleared.
    f.set({1, 1, 1, 1, 128, 128, 0, 0, 64});
    EXPECT_LT(f.c->gain[0], 0.5f);
    // RMS independent now.
    f.set({2, 1, 1, 1, 128, 128, 0, 0, 64});
    EXPECT_EQ(f.c->mode_index, 3);
    EXPECT_EQ(f.c->gain[0], 1.0f);
    EXPECT_EQ(f.c->gain[1], 1.0f);
    EXPECT_EQ(f.c->peak[0], 0.0f);
    EXPECT_EQ(f.c->rms_sum[0], 0.0f);
    EXPECT_EQ(f.c->lookahead_line[3][0], 40.0f * 0.125f);
    // Switching off and on again also counts as a change.
    f.set({0, 1, 1, 1, 128, 128, 0, 0, 64});
    f.c->gain[0] = 0.25f;
    f.set({2, 1, 1, 1, 128, 128, 0, 0, 64});
    EXPECT_EQ(f.c->gain[0], 1.0f);
}

TEST(Compressor, FirstSetToPeakLinkedRisesFromZeroGainAtTheReleaseRate) {
    // After reset the previous mode index is 0, so peak linked (index 0) is no change: the gains stay 0.
    CompressorFixture f;
    f.set({1, 0, 1, 0, 128, 0, 0, 8, 64});  // release 8: coefficient 1/2
    ASSERT_EQ(f.c->mode_index, 0);
    EXPECT_EQ(f.c->gain[0], 0.0f);
    std::vector<float> pairs(2 * 20, 0.5f);
    f.run(pairs);
    for (int i = 1; i < 20; ++i) ASSERT_FLOAT_EQ(pairs[2 * i], 0.0625f * (1.0f - std::ldexp(1.0f, -(i + 1)))) << i;
}

// The per-side formula of the peak modes in plain float, one side after the other: detector, target
// gain, smoothing, lookahead line of L + 1 entries, output. compressor_process runs both sides in one
// loop and in separate passes; the results must be the same to the last bit.
void plain_peak_compressor(const Compressor& settings, bool linked, std::vector<float>& pairs) {
    const uint32_t n = static_cast<uint32_t>(pairs.size() / 2);
    const uint32_t length = static_cast<uint32_t>(settings.lookahead) + 1;
    const std::vector<float> in = pairs;
    for (int side = 0; side < 2; ++side) {
        std::vector<float> line(length, 0.0f);
        float peak = 0.0f, gain = 1.0f;
        uint32_t k = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const float m = linked ? std::fabs((in[2 * i] + in[2 * i + 1]) * 0.5f) : std::fabs(in[2 * i + side]);
            peak = peak * 0.99980003f + denormal_offset;
            if (m > peak) peak = m;
            const float level = peak * settings.inverse_threshold;
            const float target = level < 1.0f ? 1.0f : 1.0f / (1.0f + (level - 1.0f) * settings.ratio);
            gain = gain + (target - gain) * (target < gain ? settings.attack : settings.release);
            const float delayed = line[k];
            line[k] = in[2 * i + side] * settings.inverse_threshold;
            k = (k + 1) % length;
            pairs[2 * i + side] = delayed * settings.output_gain * gain;
        }
    }
}

TEST(Compressor, PeakModesMatchThePlainPerSideFormula) {
    struct Case {
        float stereo, lookahead, attack, release;
        uint32_t frame;
    } const cases[] = {{0, 0, 20, 60, 128}, {1, 0, 20, 60, 128}, {1, 0.2f, 5, 90, 7}, {0, 0.2f, 40, 10, 100}};
    for (const auto& c : cases) {
        CompressorFixture f;
        f.set({1, c.stereo, 0, c.lookahead, 90, 80, c.attack, c.release, 70});
        f.c->gain[0] = f.c->gain[1] = 1.0f;  // as after a mode change, so both start alike
        std::vector<float> pairs = interleave(noise(1000, 1.5f, 3), sine(1000, 0.003, 2.0));
        for (int i = 0; i < 300; ++i) pairs[2 * i] *= 0.1f;  // quiet, then loud: release and attack
        std::vector<float> expected = pairs;
        plain_peak_compressor(*f.c, c.stereo == 0.0f, expected);
        f.run(pairs, c.frame);
        SCOPED_TRACE(testing::Message() << "stereo " << c.stereo << " lookahead " << f.c->lookahead);
        for (size_t i = 0; i < pairs.size(); ++i) ASSERT_EQ(pairs[i], expected[i]) << i;
    }
}

TEST(Compressor, ResetSilencesUntilSet) {
    CompressorFixture f;
    EXPECT_EQ(f.c->mode_index, 2);  // peak independent with every setting 0: output gain 0
    std::vector<float> pairs = noise(256, 1.0f);
    f.run(pairs);
    for (float v : pairs) ASSERT_EQ(v, 0.0f);
}

TEST(Compressor, RmsSumBelowZeroReadsAsSilenceInsteadOfNan) {
    // Rounding in the running sum can leave it slightly negative once the window empties. Fixture: a
    // history entry that is larger than the sum it is taken from.
    for (float stereo : {0.0f, 1.0f}) {
        CompressorFixture f;
        f.set({2, stereo, 1, 0, 128, 64, 0, 0, 64});
        f.c->rms_history[0][0] = f.c->rms_history[0][1] = 1e-3f;
        std::vector<float> pairs(2 * 128, 0.0f);
        f.run(pairs);
        EXPECT_TRUE(all_finite(pairs.data(), pairs.size()));
        EXPECT_TRUE(std::isfinite(f.c->gain[0]));
        EXPECT_EQ(f.level_left[0], 0.0f);
    }
}

}  // namespace
