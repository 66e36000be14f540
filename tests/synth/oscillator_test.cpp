#include <gtest/gtest.h>

#include "synth/voice_lanes.h"

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "synth/numeric.h"
#include "synth/oscillator.h"

namespace {

RateConstants rate_44100() {
    RateConstants k;
    compute_rate_constants(k, 44100);
    return k;
}

Oscillator make_osc(int32_t mode, float gain, uint32_t phase, uint32_t increment, uint32_t break_point = 0) {
    Oscillator osc{};
    oscillator_reset(osc, oscillator_seeds[0]);
    osc.mode = mode;
    osc.gain = gain;
    osc.phase = phase;
    osc.increment = increment;
    osc.break_point = break_point;
    return osc;
}

// Integral of the ideal triangle/saw (rising -1..1 over [0, k), falling over [k, 1)) from 0 to q.
double saw_integral(double q, double k) {
    if (q < k) return -q + q * q / k;
    const double rise = k > 0 ? -k + k : 0.0;  // integral over the rising part is 0
    const double t = q - k;
    return rise + t - t * t / (1.0 - k);
}

double pulse_integral(double q, double k) { return q < k ? q : k - (q - k); }

// Exact average of the ideal wave over the step ending at phase fraction p, of length f (wrapping).
template <typename Integral>
double exact_average(double p, double f, double k, Integral integral) {
    double a = p - f;
    if (a >= 0) return (integral(p, k) - integral(a, k)) / f;
    a += 1.0;
    return (integral(1.0, k) - integral(a, k) + integral(p, k)) / f;
}

}  // namespace

// The triangle/saw and pulse outputs must be the average of the ideal wave over each sample step, in
// every flag case (within the step, across the peak, across the wrap, both). Phases, increments and
// break points are multiples of 2^9 so the 23-bit fractions the formulas use are exact.
TEST(Oscillator, TriangleSawAndPulseAreExactStepAverages) {
    std::mt19937 random(12345);
    for (int mode : {osc_triangle_saw, osc_pulse}) {
        std::set<int> situations;
        for (int trial = 0; trial < 400; ++trial) {
            const uint32_t break_point = (random() & 0x7FFFFFu) << 9 | 0x200u;
            const uint32_t increment = ((random() % 0x100000u) + 0x1000u) << 9;
            const uint32_t phase = (random() & 0x7FFFFFu) << 9;
            Oscillator osc = make_osc(mode, 0.75f, phase, increment, break_point);
            float out[64] = {};
            oscillator_render(osc, out, 64, nullptr, nullptr);
            const double k = phase_fraction(break_point);
            const double f = phase_fraction(increment);
            uint32_t ph = phase;
            for (int i = 0; i < 64; ++i, ph += increment) {
                const double p = phase_fraction(ph);
                const double expected =
                    0.75 * (mode == osc_pulse ? exact_average(p, f, k, pulse_integral) : exact_average(p, f, k, saw_integral));
                // Float rounding inside the formulas is amplified by 1/f on the transition steps.
                ASSERT_NEAR(out[i], expected, 2e-6 / f + 1e-5) << "mode " << mode << " trial " << trial << " sample " << i;
                const bool before = ph - increment < break_point;
                const bool wrapped = ph < increment;
                const bool now = ph < break_point;
                situations.insert(before * 4 + wrapped * 2 + now);
            }
        }
        // Flags 1 and 6 need a break point inside one step after the wrap; every other case is covered.
        for (int flags : {0, 2, 3, 4, 5, 7}) EXPECT_TRUE(situations.count(flags)) << "flags " << flags << " mode " << mode;
    }
}

TEST(Oscillator, SawAndPulseAveragesOverWholeCycles) {
    // 128 samples per cycle; the sum over whole cycles is the mean of the ideal wave.
    for (uint32_t colour : {0u, 16u, 64u, 100u}) {
        const uint32_t bp = 2u * round_to_uint32_bits(static_cast<float>(colour) / 128.0f * 2147483648.0f);
        for (int mode : {osc_triangle_saw, osc_pulse}) {
            Oscillator osc = make_osc(mode, 0.5f, 0, 1u << 25, bp);
            std::vector<float> out(512, 0.0f);
            oscillator_render(osc, out.data(), 512, nullptr, nullptr);
            double mean = 0;
            for (float x : out) mean += x;
            mean /= 512;
            const double k = colour / 128.0;
            EXPECT_NEAR(mean, mode == osc_pulse ? 0.5 * (2 * k - 1) : 0.0, 1e-5) << "mode " << mode << " colour " << colour;
        }
    }
}

TEST(Oscillator, ColourZeroGivesConstantPulseAndFallingSaw) {
    Oscillator pulse = make_osc(osc_pulse, 0.6f, 123u << 9, 977u << 14, 0);
    float out[300] = {};
    oscillator_render(pulse, out, 300, nullptr, nullptr);
    for (float x : out) ASSERT_EQ(x, -0.6f);

    Oscillator saw = make_osc(osc_triangle_saw, 1.0f, 0, 1u << 26, 0);  // 64 samples per cycle
    float s[64] = {};
    oscillator_render(saw, s, 64, nullptr, nullptr);
    EXPECT_GT(s[1], 0.95f);
    for (int i = 2; i < 64; ++i) EXPECT_LT(s[i], s[i - 1]) << i;  // falling from +g towards -g
    EXPECT_LT(s[63], -0.95f);
}

TEST(Oscillator, TrianglePeakSampleStaysBelowGain) {
    const uint32_t bp = 2u * round_to_uint32_bits(0.5f * 2147483648.0f);
    Oscillator tri = make_osc(osc_triangle_saw, 1.0f, 0, 42949673u, bp);  // 2^32 / 100
    float out[200] = {};
    oscillator_render(tri, out, 200, nullptr, nullptr);
    float peak = -2.0f;
    for (float x : out) peak = std::fmax(peak, x);
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.97f);
}

TEST(Oscillator, SineAtQuarterPhases) {
    const struct {
        uint32_t phase;
        float expected;
    } cases[] = {{0u, 0.0f}, {1u << 30, 0.8f}, {1u << 31, 0.0f}, {3u << 30, -0.8f}};
    for (const auto& c : cases) {
        Oscillator osc = make_osc(osc_sine, 0.8f, c.phase, 0);
        float out[1] = {};
        oscillator_render(osc, out, 1, nullptr, nullptr);
        EXPECT_NEAR(out[0], c.expected, 1e-4) << c.phase;
    }
    // And between them it is sin(2 pi phase / 2^32), added to what the buffer holds.
    Oscillator osc = make_osc(osc_sine, 1.0f, 0, 1u << 24);
    std::vector<float> out(256, 0.25f);
    oscillator_render(osc, out.data(), 256, nullptr, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(out[i], 0.25 + std::sin(2 * M_PI * i / 256.0), 2e-4) << i;
    EXPECT_EQ(osc.phase, 0u);  // 256 increments of 2^24 wrap exactly
}

TEST(Oscillator, NoiseSequenceFollowsItsSeed) {
    // With cutoff 0 and damping 1 the filter passes the plain generator output.
    Oscillator osc = make_osc(osc_noise, 0.5f, 0, 0);
    osc.noise_cutoff = 0.0f;
    osc.noise_damping = 1.0f;
    float out[1000] = {};
    oscillator_render(osc, out, 1000, nullptr, nullptr);
    uint32_t seed = 0xDEADBEEFu;
    double sum = 0;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 0x0BB38435u + 0x3619636Bu;
        const double n = (seed >> 9) / 4194304.0 - 1.0;
        ASSERT_NEAR(out[i], 0.5 * n, 1e-5) << i;
        sum += out[i];
    }
    EXPECT_LT(std::fabs(sum / 1000), 0.05);
    // A reset restarts the same sequence.
    oscillator_reset(osc, oscillator_seeds[0]);
    float again[1000] = {};
    oscillator_render(osc, again, 1000, nullptr, nullptr);
    EXPECT_EQ(0, std::memcmp(out, again, sizeof out));
    // With a cutoff the state-variable step shapes it: band + damping x (high + low).
    Oscillator shaped = make_osc(osc_noise, 1.0f, 0, 0);
    shaped.noise_cutoff = 0.25f;
    shaped.noise_damping = 0.5f;
    float s[3] = {};
    oscillator_render(shaped, s, 3, nullptr, nullptr);
    seed = 0xDEADBEEFu;
    double low = 0, band = 0;
    for (int i = 0; i < 3; ++i) {
        seed = seed * 0x0BB38435u + 0x3619636Bu;
        const double n = (seed >> 9) / 4194304.0 - 1.0;
        low += 0.25 * band;
        const double high = n - 0.5 * band - low;
        band += 0.25 * high;
        EXPECT_NEAR(s[i], band + 0.5 * (high + low), 1e-6) << i;
    }
}

TEST(Oscillator, FmOnSilentBufferIsPlainSineAndReplacesTheBuffer) {
    Oscillator fm = make_osc(osc_fm_sine, 0.7f, 0, 1u << 25);
    float out[128] = {};
    oscillator_render(fm, out, 128, nullptr, nullptr);
    for (int i = 0; i < 128; ++i) ASSERT_NEAR(out[i], 0.7 * std::sin(2 * M_PI * i / 128.0), 2e-4) << i;

    // With a modulator the earlier content shifts the phase by 2 pi x 2m and is replaced.
    Oscillator fm2 = make_osc(osc_fm_sine, 1.0f, 0, 0);
    float b[1] = {0.125f};
    oscillator_render(fm2, b, 1, nullptr, nullptr);
    EXPECT_NEAR(b[0], std::sin(2 * M_PI * 0.25), 2e-4);
}

TEST(Oscillator, RingModeMultipliesAndSilencesAClearedBuffer) {
    for (int mode : {osc_triangle_saw, osc_pulse, osc_sine, osc_noise, osc_fm_sine}) {
        Oscillator osc = make_osc(mode, 1.0f, 1u << 29, 1u << 25, 1u << 31);
        osc.noise_cutoff = 0.5f;
        osc.noise_damping = 1.0f;
        osc.ring = 1;
        float out[64] = {};
        oscillator_render(osc, out, 64, nullptr, nullptr);
        for (float x : out) ASSERT_EQ(x, 0.0f) << "mode " << mode;
    }
    Oscillator carrier = make_osc(osc_sine, 1.0f, 0, 1u << 25);
    Oscillator ring = make_osc(osc_pulse, 1.0f, 0, 1u << 27, 1u << 31);
    ring.ring = 3;  // only bit 0 counts
    float a[128] = {}, b[128] = {};
    oscillator_render(carrier, a, 128, nullptr, nullptr);
    std::memcpy(b, a, sizeof a);
    oscillator_render(ring, b, 128, nullptr, nullptr);
    Oscillator ring_alone = make_osc(osc_pulse, 1.0f, 0, 1u << 27, 1u << 31);
    float r[128] = {};
    oscillator_render(ring_alone, r, 128, nullptr, nullptr);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(b[i], a[i] * r[i]) << i;
}

TEST(Oscillator, BusInputsReplaceWithTheAuxSum) {
    float aux_a[8] = {0.1f, 0.2f, 0.3f, 0.4f, -0.5f, 0.0f, 1.0f, 1.0f};
    float aux_b[8] = {};
    for (int mode : {osc_aux_a, osc_aux_b}) {
        Oscillator osc = make_osc(mode, 0.5f, 77, 1000);
        float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
        oscillator_render(osc, out, 4, aux_a, aux_b);
        for (int i = 0; i < 4; ++i) {
            const float expected = mode == osc_aux_a ? (aux_a[2 * i] + aux_a[2 * i + 1]) * 0.5f * 0.6f : 0.0f;
            EXPECT_EQ(out[i], expected) << "mode " << mode << " sample " << i;
        }
        EXPECT_EQ(osc.phase, 77u);  // bus inputs leave the phase alone
    }
}

TEST(Oscillator, ParametersGivePitchColourAndIncrementLimit) {
    const RateConstants rate = rate_44100();
    Oscillator osc{};
    oscillator_reset(osc, oscillator_seeds[1]);
    EXPECT_EQ(osc.noise_seed, 0xBAADF00Du);
    osc.note = 60.0f;
    const float params[6] = {1, 0, 64, 64, 64, 128};
    oscillator_set_parameters(osc, params, rate);
    EXPECT_NEAR(osc.increment / 4294967296.0 * 44100, 130.81, 0.01);  // an octave below 261.63 Hz
    EXPECT_EQ(osc.break_point, 0x80000000u);
    EXPECT_FLOAT_EQ(osc.gain, 1.0f);
    EXPECT_NEAR(osc.noise_damping, 1.0 - std::sqrt(0.5), 1e-6);

    const float up[6] = {1, 0, 76, 64 + 64, 128, 64};  // +12 semitones and +0.5 detune; colour 128
    oscillator_set_parameters(osc, up, rate);
    EXPECT_NEAR(osc.increment / 4294967296.0 * 44100, 261.63 * std::pow(2.0, 0.5 / 12), 0.05);
    EXPECT_EQ(osc.break_point, 0u);  // colour 128 converts to 0x80000000, doubled: a falling saw
    EXPECT_NEAR(osc.noise_cutoff, std::pow(2.0, 10 * ((12.5 + 64) / 128 - 1)), 1e-6);

    osc.note = 200.0f;  // 2^31 or more gives the increment 2^31
    oscillator_update_increment(osc, rate);
    EXPECT_EQ(osc.increment, 0x80000000u);
}

TEST(Oscillator, VectorLoopsMatchOneSampleAtATime) {
    std::vector<uint32_t> widths;
    for (uint32_t w : lane_widths)
        if (lane_width_supported(w)) widths.push_back(w);
    const int vector_modes[] = {osc_triangle_saw, osc_pulse, osc_sine, osc_fm_sine};
    std::mt19937 random(99);
    for (int trial = 0; trial < 4000 * static_cast<int>(widths.size()); ++trial) {
        const uint32_t width = widths[trial % widths.size()];
        const int mode = vector_modes[trial % 4];
        Oscillator a = make_osc(mode, 0.5f + (random() % 100) / 100.0f, random(), random() >> (trial % 13),
                                trial % 17 == 0 ? 0u : static_cast<uint32_t>(random()));
        a.ring = trial % 5 == 0;
        Oscillator b = a;
        const uint32_t n = 1 + random() % 140;
        float x[140], y[140];
        for (uint32_t i = 0; i < n; ++i) x[i] = y[i] = (static_cast<int32_t>(random() % 200) - 100) / 100.0f;
        if (trial % 7 == 3) {
            // FM from content far out of the usual range: remainders of large multiples of 2 pi, and the
            // sizes (2^31 and up, infinite, NaN) that the vector loop hands to fmod lane by lane.
            const float far[] = {-3.0e4f, 1.0e8f, -4.0e8f, 1.5e9f, 3.0e9f, -1.0e20f, INFINITY, -INFINITY, NAN, -0.5f};
            for (uint32_t i = 0; i < n; ++i)
                if (random() % 3 == 0) x[i] = y[i] = far[random() % 10];
        }
        oscillator_render_lanes(a, x, n, nullptr, nullptr, width);
        oscillator_render_one_by_one(b, y, n, nullptr, nullptr);
        ASSERT_EQ(a.phase, b.phase);
        for (uint32_t i = 0; i < n; ++i) {
            // Identical bits; NaN only where both are NaN (a break point within 2^-23 of 0 divides by 0).
            if (std::isnan(x[i]) && std::isnan(y[i])) continue;
            ASSERT_EQ(std::memcmp(&x[i], &y[i], 4), 0) << "width " << width << " mode " << mode << " trial " << trial << " sample " << i
                                                       << ": " << x[i] << " vs " << y[i];
        }
    }
}
