// Distortion: both forms of fast_atan, every mode's mapping and processing, mono and stereo variants.
#include "synth/distortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects_support.h"

using namespace effects_test;

namespace {

Distortion make_distortion(float mode, float drive, float x, float y) {
    Distortion distortion{};
    distortion_reset(distortion);
    const float p[4] = {mode, drive, x, y};
    distortion_set_parameters(distortion, p, rates_at(44100));
    return distortion;
}

TEST(FastAtan, FirstFormForExponent127SecondFormElsewhere) {
    struct Case {
        float x;
        double expected, tolerance;
    } const cases[] = {
        {0.0f, 0.0, 0.0},
        {0.25f, std::atan(0.25), 1e-4},
        {0.5f, std::atan(0.5), 1e-4},
        {0.999f, std::atan(0.999), 2e-4},
        {1.0f, std::atan(1.0), 1e-4},    // first form from here
        {1.5f, std::atan(1.5), 1e-4},
        {1.999f, std::atan(1.999), 1e-4},
        // From 2 on the second form bends back towards 0 (it drops below atan right at 2).
        {2.0f, 2.0 * (0.43157974 * 4 + 1) / (4 * (0.05831938 * 4 + 0.76443945) + 1), 1e-6},
        {3.0f, 1.16, 5e-3},
        {10.0f, 0.67, 5e-3},
        {100.0f, 0.07, 5e-3},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(fast_atan(c.x), c.expected, c.tolerance) << c.x;
        EXPECT_EQ(fast_atan(-c.x), -fast_atan(c.x)) << c.x;
    }
    EXPECT_TRUE(std::signbit(fast_atan(-0.0f)));
    EXPECT_GT(fast_atan(1.999f), fast_atan(2.0f));  // the step down between the two forms
    // Above 2 the second form stays below the arctangent and, past its maximum near 3, falls.
    EXPECT_LT(fast_atan(2.5f), std::atan(2.5f) - 0.04f);
    EXPECT_GT(fast_atan(3.0f), fast_atan(10.0f));
    EXPECT_GT(fast_atan(10.0f), fast_atan(100.0f));
}

TEST(DistortionParameters, MappingByMode) {
    const float g2 = 2.0f;  // drive 48
    Distortion od = make_distortion(1, 48, 64, 96);
    EXPECT_FLOAT_EQ(od.input_gain, g2);
    EXPECT_FLOAT_EQ(od.output_gain, 0.5f / static_cast<float>(std::atan(2.0)));
    EXPECT_FLOAT_EQ(od.bias, 0.5f * g2);

    Distortion clip = make_distortion(2, 16, 32, 0);
    EXPECT_FLOAT_EQ(clip.input_gain, 0.5f);
    EXPECT_FLOAT_EQ(clip.output_gain, 0.25f);
    EXPECT_FLOAT_EQ(clip.bias, -0.5f);

    Distortion crush = make_distortion(3, 32, 1, 3);
    EXPECT_EQ(crush.crush_multiplier, 257);
    EXPECT_FLOAT_EQ(crush.crush_scale, 32768.0f / 257.0f);
    EXPECT_EQ(crush.crush_mask, 3 << 9);

    struct HoldCase {
        float x;
        uint32_t increment;
    } const holds[] = {
        {0, 1u << 22},                                                        // every 1,024 samples
        {64, 1u << 27},
        // 2^(-10/128) rounded to float, times 2^31 (exact), doubled.
        {127, 2u * static_cast<uint32_t>(static_cast<float>(std::exp2(-10.0 / 128)) * 2147483648.0f)},
        {128, 0},  // 2^31 does not fit: 0x80000000, doubled to 0
    };
    for (const auto& h : holds) EXPECT_EQ(make_distortion(4, 32, h.x, 0).hold_increment, h.increment) << h.x;
    EXPECT_NEAR(make_distortion(4, 32, 127, 0).hold_increment / 4294967296.0, 0.947, 1e-3);

    // Filter modes configure both filters with mode - 4, cutoff X and resonance Y.
    for (int mode = 5; mode <= 11; ++mode) {
        const Distortion d = make_distortion(static_cast<float>(mode), 32, 90, 40);
        VoiceFilter expected{};
        const float p[3] = {static_cast<float>(mode - 4), 90, 40};
        voice_filter_set_parameters(expected, p, rates_at(44100));
        for (const VoiceFilter* f : {&d.filter_a, &d.filter_b}) {
            EXPECT_EQ(f->mode, mode - 4);
            if (mode - 4 < 6) {
                EXPECT_EQ(f->cutoff, expected.cutoff);
                EXPECT_EQ(f->damping, expected.damping);
            } else {
                EXPECT_EQ(f->ladder_p, expected.ladder_p);
                EXPECT_EQ(f->ladder_feedback, expected.ladder_feedback);
            }
        }
    }
}

TEST(DistortionProcess, OverdriveUsesBothAtanFormsWithGainAndBias) {
    // Drive 32 (g = 1), level 128: output gain 1 / atan(1), so an input of 1 comes out near 1.
    Distortion unity = make_distortion(1, 32, 128, 64);
    float values[] = {1.0f, 1.5f, 2.5f, -0.5f};
    distortion_process(unity, values, 4);
    const float k = 1.0f / static_cast<float>(std::atan(1.0));
    EXPECT_NEAR(values[0], 1.0f, 2e-4);
    EXPECT_EQ(values[1], fast_atan(1.5f) * k);
    EXPECT_EQ(values[2], fast_atan(2.5f) * k);  // second form: below the arctangent
    EXPECT_LT(values[2], static_cast<float>(std::atan(2.5)) * k - 0.05f);
    EXPECT_EQ(values[3], fast_atan(-0.5f) * k);

    // Drive 48 (g = 2) and bias Y = 96 (0.5 g): the sample 0.25 reaches the shaper as 1.5.
    Distortion driven = make_distortion(1, 48, 128, 96);
    float x = 0.25f;
    distortion_process(driven, &x, 1);
    EXPECT_EQ(x, fast_atan(1.5f) * driven.output_gain);
}

TEST(DistortionProcess, ClipPassesInsideAndClipsOutside) {
    Distortion clip = make_distortion(2, 32, 128, 64);
    const float in[] = {-1.0f, -0.3f, 0.0f, 0.999f, 1.0f, 1.5f, -7.0f};
    const float out[] = {-1.0f, -0.3f, 0.0f, 0.999f, 1.0f, 1.0f, -1.0f};
    float values[7];
    std::copy(in, in + 7, values);
    distortion_process(clip, values, 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(values[i], out[i]) << in[i];

    // Gain 2, bias -1 (Y = 32), level 0.5: the clamp comes before the output gain.
    Distortion biased = make_distortion(2, 48, 64, 32);
    float v[] = {0.25f, 1.5f, -0.5f};
    distortion_process(biased, v, 3);
    EXPECT_FLOAT_EQ(v[0], -0.25f);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    EXPECT_FLOAT_EQ(v[2], -0.5f);
}

TEST(DistortionProcess, BitCrusherQuantisesRoundsToEvenClampsAndFlipsMaskBits) {
    constexpr float step = 1.0f / 32768.0f;
    struct Case {
        float x_param, y_param, input, output;
    } const cases[] = {
        {0, 0, 0.3f, 9830 * step},     // X = 0: steps of 2^-15
        {0, 0, 1.5f * step, 2 * step},
        {0, 0, 2.5f * step, 2 * step},  // tie to even
        {0, 0, -2.5f * step, -2 * step},
        {0, 0, 1.5f, 32767 * step},     // clamped
        {0, 0, -1.5f, -32767 * step},
        {0, 0, 65536.0f, -32767 * step},  // 2^31 does not fit: 0x80000000, clamped to the negative end
        {0, 1, 0.0f, 512 * step},          // bit 9 flipped
        {0, 1, -step, -513 * step},
        {0, 1, 1.5f, 32255 * step},        // the clamp comes before the mask
        {1, 0, 0.5f, 16448 * step},        // width 257: round(0.5 * 32768 / 257) = 64, times 257
        {1, 0, 0.001f, 0.0f},
    };
    for (const auto& c : cases) {
        Distortion crush = make_distortion(3, 32, c.x_param, c.y_param);
        float v = c.input;
        distortion_process(crush, &v, 1);
        EXPECT_EQ(v, c.output) << "X " << c.x_param << " Y " << c.y_param << " input " << c.input;
    }
    // The integer product wraps in 32 bits: 16,711,935 * 257 = 2^32 - 1, read as -1.
    Distortion wrap{};
    wrap.mode = 3;
    wrap.crush_scale = 1.0f;
    wrap.crush_multiplier = 257;
    wrap.crush_mask = 0;
    float v = 16711935.0f;
    distortion_process(wrap, &v, 1);
    EXPECT_EQ(v, -step);
}

TEST(DistortionProcess, DecimatorHoldsOnPhaseWrap) {
    // X = 0: increment 2^22, a new value every 1,024 samples, the first at sample 1,023.
    Distortion slow = make_distortion(4, 32, 0, 0);
    std::vector<float> ramp(4096);
    for (int i = 0; i < 4096; ++i) ramp[i] = static_cast<float>(i + 1);
    std::vector<float> y = ramp;
    distortion_process(slow, y.data(), 4096);
    for (int i = 0; i < 4096; ++i) {
        const float expected = i < 1023 ? 0.0f : static_cast<float>((i + 1) / 1024 * 1024);
        ASSERT_EQ(y[i], expected) << i;
    }
    // X = 127: a new value on about 94.7 % of the samples.
    Distortion fast = make_distortion(4, 32, 127, 0);
    y = ramp;
    distortion_process(fast, y.data(), 4096);
    int changes = 0;
    for (int i = 1; i < 4096; ++i) changes += y[i] != y[i - 1];
    EXPECT_NEAR(changes, 0.947 * 4095, 3);
    // X = 128: the increment is 0, the held value never changes.
    Distortion frozen = make_distortion(4, 32, 128, 0);
    frozen.held_left = 0.5f;
    y = ramp;
    distortion_process(frozen, y.data(), 4096);
    for (float v : y) ASSERT_EQ(v, 0.5f);
}

TEST(DistortionProcess, StereoVariant) {
    const std::vector<float> left = noise(600, 1.5f, 3), right = noise(600, 1.5f, 4);
    const std::vector<float> pairs = interleave(left, right);
    // Stateless modes treat all values alike.
    for (float mode : {1.0f, 2.0f, 3.0f}) {
        Distortion mono = make_distortion(mode, 40, 100, 70);
        Distortion stereo = mono;
        std::vector<float> all = pairs, expected = pairs;
        distortion_process_stereo(stereo, all.data(), 600);
        distortion_process(mono, expected.data(), 1200);
        EXPECT_EQ(all, expected) << mode;
    }
    // Decimator: one phase; both held values are taken from the same pair.
    Distortion hold = make_distortion(4, 32, 90, 0);
    std::vector<float> held = pairs;
    distortion_process_stereo(hold, held.data(), 600);
    int taken = 0;
    for (int i = 0; i < 600; ++i) {
        const bool new_left = held[2 * i] == left[i];
        EXPECT_EQ(new_left, held[2 * i + 1] == right[i]) << i;
        taken += new_left;
    }
    EXPECT_GT(taken, 5);
    EXPECT_LT(taken, 595);
    // Mode 7 (filter mode 3, high-pass) runs left and right through separate filters.
    Distortion hp = make_distortion(7, 32, 80, 30);
    std::vector<float> filtered = pairs;
    distortion_process_stereo(hp, filtered.data(), 600);
    for (int side = 0; side < 2; ++side) {
        VoiceFilter f{};
        voice_filter_reset(f);
        const float p[3] = {3, 80, 30};
        voice_filter_set_parameters(f, p, rates_at(44100));
        std::vector<float> mono = side == 0 ? left : right;
        voice_filter_process(f, mono.data(), mono.data(), 600);
        for (int i = 0; i < 600; ++i) ASSERT_EQ(filtered[2 * i + side], mono[i]) << side << " " << i;
    }
}

TEST(DistortionProcess, MonoFilterModeAndOffLeaveOtherwiseUntouched) {
    const std::vector<float> x = noise(300, 1.0f, 9);
    Distortion off = make_distortion(0, 90, 10, 10);
    std::vector<float> y = x;
    distortion_process(off, y.data(), 300);
    EXPECT_EQ(y, x);
    distortion_process_stereo(off, y.data(), 150);
    EXPECT_EQ(y, x);

    Distortion ladder = make_distortion(10, 32, 100, 40);  // filter mode 6
    y = x;
    distortion_process(ladder, y.data(), 300);
    VoiceFilter f{};
    voice_filter_reset(f);
    const float p[3] = {6, 100, 40};
    voice_filter_set_parameters(f, p, rates_at(44100));
    std::vector<float> expected = x;
    voice_filter_process(f, expected.data(), expected.data(), 300);
    EXPECT_EQ(y, expected);
}

}  // namespace
