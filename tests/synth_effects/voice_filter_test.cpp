// Voice filter: coefficients, state-variable responses against the closed form of the twice-stepped core,
// ladder steady state with feedback and soft clip, mode outputs, routing and balance.
#include "synth/voice_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "effects_support.h"
#include "synth/numeric.h"

using namespace effects_test;

namespace {

VoiceFilter make_filter(float mode, float cutoff, float resonance, int32_t rate = 44100) {
    VoiceFilter filter{};
    voice_filter_reset(filter);
    const float p[3] = {mode, cutoff, resonance};
    voice_filter_set_parameters(filter, p, rates_at(rate));
    return filter;
}

struct SvfCoefficientCase {
    float mode, cutoff, resonance;
    int32_t rate;
    double f, d;
};

TEST(VoiceFilterCoefficients, StateVariableCutoffAndDamping) {
    const SvfCoefficientCase cases[] = {
        {1, 64, 32, 44100, 0.03125, 0.75},
        {3, 128, 0, 44100, 1.0, 1.0},
        {5, 0, 128, 44100, 1.0 / 1024.0, 0.0},
        {2, 64, 32, 48000, 0.03125 * 44100.0 / 48000.0, 0.75},
        {4.4f, 96, 64, 44100, 0.17677669529663687, 0.5},  // mode rounds to 4
    };
    for (const auto& c : cases) {
        const VoiceFilter filter = make_filter(c.mode, c.cutoff, c.resonance, c.rate);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cutoff " << c.cutoff << " rate " << c.rate);
        EXPECT_EQ(filter.mode, static_cast<int32_t>(std::nearbyint(c.mode)));
        EXPECT_NEAR(filter.cutoff, c.f, 1e-7 * c.f);
        EXPECT_NEAR(filter.damping, c.d, 1e-7);
    }
}

struct LadderCoefficientCase {
    float mode, cutoff, resonance;
    int32_t rate;
    double p, k, q;  // by hand from t = F'/4, P = t + 0.8 t (1 - t), u = 1 - t, Q = 4 R/128 (1 + u/2 (5.6 u^2 + t))
};

TEST(VoiceFilterCoefficients, LadderStageAndFeedbackKeepStateVariableFields) {
    const LadderCoefficientCase cases[] = {
        {6, 128, 128, 44100, 0.4, 0.2, 9.1},
        {7, 64, 64, 44100, 0.014013671875, 0.97197265625, 7.4775241851806635},
        {6, 96, 32, 44100, 0.07798701288348661, 0.8440259742330267, 3.466054027401041},
        {7, 100, 100, 48000, 0.08872852755768065, 0.8225429448846386, 10.691813508014764},
        {6, 64, 0, 44100, 0.014013671875, 0.97197265625, 0.0},
    };
    for (const auto& c : cases) {
        VoiceFilter filter{};
        voice_filter_reset(filter);
        const float svf[3] = {1, 64, 32};
        voice_filter_set_parameters(filter, svf, rates_at(c.rate));
        const float cutoff = filter.cutoff, damping = filter.damping;
        const float ladder[3] = {c.mode, c.cutoff, c.resonance};
        voice_filter_set_parameters(filter, ladder, rates_at(c.rate));
        SCOPED_TRACE(testing::Message() << "cutoff " << c.cutoff << " resonance " << c.resonance);
        EXPECT_EQ(filter.mode, static_cast<int32_t>(c.mode));
        EXPECT_NEAR(filter.ladder_p, c.p, 2e-7 * c.p);
        EXPECT_NEAR(filter.ladder_k, c.k, 2e-7);
        EXPECT_NEAR(filter.ladder_feedback, c.q, 4e-7 * (c.q + 1.0));
        EXPECT_EQ(filter.cutoff, cutoff);  // left from the state-variable setting
        EXPECT_EQ(filter.damping, damping);
    }
}

// Closed-form response of the state-variable core at the output rate. One step with held input x maps
// the state (low, band) to A (low, band) + B x with A = [[1, F], [-F, 1 - F (D + F)]], B = (0, F); a
// sample is two steps. high of the second step = x - low1 - (D + F) band1 from the first step's state.
std::complex<double> svf_response(int32_t mode, double f, double d, double omega) {
    using C = std::complex<double>;
    const double a[2][2] = {{1.0, f}, {-f, 1.0 - f * (d + f)}};
    const double b[2] = {0.0, f};
    double m[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) m[i][j] = a[i][0] * a[0][j] + a[i][1] * a[1][j];
    const double nvec[2] = {a[0][0] * b[0] + a[0][1] * b[1] + b[0], a[1][0] * b[0] + a[1][1] * b[1] + b[1]};
    const C z = std::polar(1.0, omega);
    const C e00 = z - m[0][0], e01 = -m[0][1], e10 = -m[1][0], e11 = z - m[1][1];
    const C det = e00 * e11 - e01 * e10;
    const C s0 = (e11 * nvec[0] - e01 * nvec[1]) / det;  // state before the sample, per unit input
    const C s1 = (-e10 * nvec[0] + e00 * nvec[1]) / det;
    const C low1 = a[0][0] * s0 + a[0][1] * s1 + b[0];
    const C band1 = a[1][0] * s0 + a[1][1] * s1 + b[1];
    const C low = z * s0, band = z * s1;
    const C high = 1.0 - low1 - (d + f) * band1;
    switch (mode) {
        case 1: return low;
        case 2: return band;
        case 3: return high;
        case 4: return high + low;
        default: return high + band + low;
    }
}

struct ResponseCase {
    float mode, cutoff, resonance;
    uint32_t bin;  // frequency in cycles per 4,096 samples
};

TEST(VoiceFilterResponse, StateVariableModesMatchClosedFormAtKnownFrequencies) {
    // Cutoff 80 puts the resonance near 1,040 Hz (bin 97); bins 16, 97, 300 and 1,000 are about 172 Hz,
    // 1,044 Hz, 3,230 Hz and 10,767 Hz.
    const ResponseCase cases[] = {
        {1, 80, 64, 16},  {1, 80, 64, 97},  {1, 80, 64, 1000}, {2, 80, 64, 16},   {2, 80, 64, 97},
        {2, 80, 96, 300}, {3, 80, 64, 16},  {3, 80, 64, 97},   {3, 80, 64, 1000}, {4, 80, 64, 97},
        {4, 80, 32, 300}, {5, 80, 0, 16},   {5, 80, 0, 300},   {5, 110, 0, 1000}, {1, 120, 100, 300},
    };
    constexpr uint32_t warmup = 16384, window = 4096;
    for (const auto& c : cases) {
        VoiceFilter filter = make_filter(c.mode, c.cutoff, c.resonance);
        const double cycles = c.bin / 4096.0;
        std::vector<float> x = sine(warmup + window, cycles, 0.25);
        std::vector<float> y(x.size());
        voice_filter_process(filter, x.data(), y.data(), static_cast<uint32_t>(x.size()));
        const std::complex<double> measured =
            phasor(y.data(), warmup, window, cycles) / phasor(x.data(), warmup, window, cycles);
        const std::complex<double> expected = svf_response(filter.mode, filter.cutoff, filter.damping, two_pi * cycles);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cutoff " << c.cutoff << " resonance "
                                        << c.resonance << " bin " << c.bin << " |H| " << std::abs(expected));
        EXPECT_LT(std::abs(measured - expected), 2e-4 * std::max(1.0, std::abs(expected)));
    }
}

// DC steady state of the state-variable core with its offsets (x' = x + o, o taken from low once per
// sample). With h1 the first step's high: b + b1 = o / F (low stays put), h1 + h2 = 0 (band stays put),
// which gives h1 = o / (4 - 2 D F - F^2), b = (o / F - F h1) / 2 and low = x' - (D + F) b + o - h1.
struct SvfDc {
    double low, band, high;
};
SvfDc svf_dc_level(double x, double f, double d) {
    const double o = denormal_offset;
    const double xo = x + o;
    const double h1 = o / (4.0 - 2.0 * d * f - f * f);
    const double band = (o / f - f * h1) / 2.0;
    return {xo - (d + f) * band + o - h1, band, -h1};
}

TEST(VoiceFilterResponse, StateVariableDcLevelsCarryTheOffsets) {
    // At low cutoffs the offsets shift the low-pass level by about -D o / 2F: a fraction of a millivolt.
    struct Case {
        float cutoff, resonance, input;
    } const cases[] = {{40, 0, 0.0f}, {40, 64, 0.0f}, {40, 0, 0.3f}, {60, 32, -0.5f}, {100, 64, 0.25f}};
    for (const auto& c : cases) {
        for (int mode = 1; mode <= 3; ++mode) {
            VoiceFilter filter = make_filter(static_cast<float>(mode), c.cutoff, c.resonance);
            std::vector<float> x(40000, c.input);
            voice_filter_process(filter, x.data(), x.data(), static_cast<uint32_t>(x.size()));
            const SvfDc dc = svf_dc_level(c.input, filter.cutoff, filter.damping);
            const double expected = mode == 1 ? dc.low : (mode == 2 ? dc.band : dc.high);
            // The band level balances the offset against the rounding of low next to the input level,
            // so with a nonzero input it holds to about 1 %.
            const double tolerance = mode == 2 && c.input != 0.0f ? 0.02 * std::fabs(expected) : 2e-7 + 1e-6 * std::fabs(expected);
            EXPECT_NEAR(x.back(), expected, tolerance)
                << "mode " << mode << " cutoff " << c.cutoff << " resonance " << c.resonance << " input " << c.input;
        }
    }
}

TEST(VoiceFilterResponse, ModeOutputsShareOneStateEvolution) {
    // Filters of modes 1 to 5 with equal settings evolve identically; notch and all are sums of the
    // high, band and low outputs of the same step.
    const std::vector<float> x = noise(512, 0.8f);
    std::array<std::vector<float>, 6> y;
    for (int mode = 1; mode <= 5; ++mode) {
        VoiceFilter filter = make_filter(static_cast<float>(mode), 90, 40);
        y[mode].resize(x.size());
        voice_filter_process(filter, x.data(), y[mode].data(), static_cast<uint32_t>(x.size()));
    }
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(y[4][i], y[3][i] + y[1][i]) << i;
        ASSERT_EQ(y[5][i], y[3][i] + y[2][i] + y[1][i]) << i;
    }
}

// Steady state of the ladder for a DC input x, solved in double: per half-step
// s1 = ((x + o - Q s4) + x) P / (1 - K) (the first stage sees the plain input as s0), s2 = s3 = s1,
// and the last stage satisfies s4 = m - m^3 / 6 - o with m = 2 P s3 + K s4.
double ladder_dc_level(double x, double p, double k, double q) {
    const double o = denormal_offset;
    double s4 = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const double s1 = ((x + o - q * s4) + x) * p / (1.0 - k);
        const double m = 2.0 * p * s1 + k * s4;
        s4 = 0.5 * s4 + 0.5 * (m - m * m * m / 6.0 - o);  // damped fixed-point iteration
    }
    return s4;
}

TEST(VoiceFilterResponse, LadderSettlesAtFeedbackAndSoftClipSteadyState) {
    struct Case {
        float cutoff, resonance, input;
    } const cases[] = {
        {100, 0, 0.01f}, {100, 32, 0.01f}, {100, 48, 0.01f}, {120, 40, -0.02f},
        {100, 0, 1.0f},  // no feedback: four stages with the last one soft-limited by m - m^3/6
        {100, 0, 1.5f},
    };
    for (const auto& c : cases) {
        VoiceFilter low_pass = make_filter(6, c.cutoff, c.resonance);
        VoiceFilter high_pass = low_pass;
        high_pass.mode = 7;
        std::vector<float> x(20000, c.input), y_low(x.size()), y_high(x.size());
        voice_filter_process(low_pass, x.data(), y_low.data(), static_cast<uint32_t>(x.size()));
        voice_filter_process(high_pass, x.data(), y_high.data(), static_cast<uint32_t>(x.size()));
        const double expected = ladder_dc_level(c.input, low_pass.ladder_p, low_pass.ladder_k, low_pass.ladder_feedback);
        SCOPED_TRACE(testing::Message() << "cutoff " << c.cutoff << " resonance " << c.resonance << " input " << c.input);
        EXPECT_NEAR(y_low.back(), expected, 2e-6 * std::max(1.0, std::abs(expected)));
        for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y_high[i], x[i] - y_low[i]) << i;
    }
    // The soft clip is what keeps a full-scale DC below the input.
    VoiceFilter filter = make_filter(6, 100, 0);
    std::vector<float> x(20000, 1.0f);
    voice_filter_process(filter, x.data(), x.data(), static_cast<uint32_t>(x.size()));
    EXPECT_LT(x.back(), 0.9f);
}

TEST(VoiceFilterProcess, ModeZeroCopiesOrLeavesAloneAndStrideTouchesOneSide) {
    const std::vector<float> x = noise(64, 1.0f);
    VoiceFilter off = make_filter(0, 64, 64);
    std::vector<float> same = x;
    voice_filter_process(off, same.data(), same.data(), 64);
    EXPECT_EQ(same, x);
    std::vector<float> copy(64, 9.0f);
    voice_filter_process(off, x.data(), copy.data(), 64);
    EXPECT_EQ(copy, x);

    // With stride 2 only the even samples are read and written.
    VoiceFilter side = make_filter(1, 64, 64);
    side.stride = 2;
    std::vector<float> pairs = noise(128, 1.0f);
    const std::vector<float> before = pairs;
    voice_filter_process(side, pairs.data(), pairs.data(), 64);
    VoiceFilter mono = make_filter(1, 64, 64);
    std::vector<float> left(64);
    for (int i = 0; i < 64; ++i) left[i] = before[2 * i];
    voice_filter_process(mono, left.data(), left.data(), 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(pairs[2 * i], left[i]);
        EXPECT_EQ(pairs[2 * i + 1], before[2 * i + 1]);
    }
}

TEST(VoiceFilterProcess, OnlyLowThreeModeBitsSelectTheCoreAndItsCoefficients) {
    const std::vector<float> x = noise(256, 0.5f);
    for (int32_t mode = 0; mode < 8; ++mode) {
        VoiceFilter a = make_filter(static_cast<float>(mode), 90, 50);
        // b was a ladder before (or a state-variable filter before a ladder mode): mode + 8 must set the
        // coefficients of the core that mode + 8 runs.
        VoiceFilter b = make_filter(mode < 6 ? 6.0f : 1.0f, 30, 100);
        const float p[3] = {static_cast<float>(mode + 8), 90, 50};
        voice_filter_set_parameters(b, p, rates_at(44100));
        EXPECT_EQ(b.mode, mode + 8);
        std::vector<float> ya(x.size()), yb(x.size());
        voice_filter_process(a, x.data(), ya.data(), 256);
        voice_filter_process(b, x.data(), yb.data(), 256);
        EXPECT_EQ(ya, yb) << mode;
    }
}

TEST(VoiceFilterProcess, ModeChangeKeepsStatesAndResetClearsThem) {
    VoiceFilter filter = make_filter(1, 90, 50);
    std::vector<float> x = noise(128, 0.5f);
    voice_filter_process(filter, x.data(), x.data(), 128);
    const float low = filter.low, band = filter.band;
    const float p[3] = {2, 90, 50};
    voice_filter_set_parameters(filter, p, rates_at(44100));
    EXPECT_EQ(filter.low, low);
    EXPECT_EQ(filter.band, band);
    filter.stride = 2;
    voice_filter_reset(filter);
    EXPECT_EQ(filter.low, 0.0f);
    EXPECT_EQ(filter.band, 0.0f);
    for (float s : filter.s) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(filter.stride, 1);
}

TEST(FilterBalance, GainsFromBalance) {
    struct Case {
        float balance, gain1, gain2;
    } const cases[] = {
        {64, 1, 1},
        {0, 1, 0},
        {128, 0, 1},
        {32, 1, 0.5f},
        {96, 0.5f, 1},
        {63.5f, 1.0078125f, 1},  // int(-0.5) is 0 (ties to even): the upper branch, filter 1 above unity
        {63.4f, 1, 1 + (63.4f - 64.0f) / 64.0f},  // int(-0.6) is -1
    };
    for (const auto& c : cases) {
        float g1 = -1, g2 = -1;
        filter_balance_gains(c.balance, g1, g2);
        EXPECT_FLOAT_EQ(g1, c.gain1) << c.balance;
        EXPECT_FLOAT_EQ(g2, c.gain2) << c.balance;
    }
}

TEST(FilterRouting, SingleSerialAndParallel) {
    const std::vector<float> x = noise(200, 0.7f);
    const VoiceFilter f1 = make_filter(1, 70, 60);
    const VoiceFilter f2 = make_filter(3, 90, 30);
    const uint32_t n = 200;
    auto run = [&](const VoiceFilter& filter, std::vector<float> in) {
        VoiceFilter copy = filter;
        voice_filter_process(copy, in.data(), in.data(), n);
        return in;
    };
    struct Case {
        int32_t routing;
        float g1, g2;
    } const cases[] = {{0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {-1, 1, 1}, {2, 1, 1}, {2, 0.25f, 1}, {2, 1, 0}};
    for (const auto& c : cases) {
        VoiceFilter a = f1, b = f2;
        std::vector<float> buffer = x, second(n, 5.0f);
        voice_filters_process(a, b, c.routing, c.g1, c.g2, buffer.data(), second.data(), n);
        std::vector<float> expected;
        if (c.routing == 0) {
            expected = run(f1, x);
            EXPECT_EQ(b.low, f2.low);  // filter 2 not run
            EXPECT_EQ(b.band, f2.band);
        } else if (c.routing == 2) {
            const std::vector<float> y1 = run(f1, x), y2 = run(f2, x);
            expected.resize(n);
            for (uint32_t i = 0; i < n; ++i) expected[i] = y1[i] * c.g1 + y2[i] * c.g2;
        } else {
            expected = run(f2, run(f1, x));
        }
        EXPECT_EQ(buffer, expected) << "routing " << c.routing << " gains " << c.g1 << ", " << c.g2;
    }
}

}  // namespace
