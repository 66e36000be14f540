// Master section: reverb gains and impulse response, the underflow reset, low/high cut, the stored
// global block and the order of the chain.
#include "synth/global_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "effects_support.h"
#include "synth/numeric.h"

using namespace effects_test;

namespace {

// The gains at time 63, where the exponent t is 1. Other times raise them to the power t, so a
// larger t means a smaller gain and a shorter tail.
constexpr float comb_bases[4] = {0.9663845896720886f, 0.9581863880157471f, 0.9537839293479919f,
                                 0.9509331583976746f};
constexpr float allpass_bases[2] = {0.9942600727081299f, 0.9980447292327881f};

// Builds a reset reverb from the four stored parameters. It lives on the heap because the delay
// lines are part of the object.
std::unique_ptr<Reverb> make_reverb(float time, float damping, float low_cut, float volume, int32_t rate = 44100) {
    auto reverb = std::make_unique<Reverb>();
    reverb_reset(*reverb);
    const float p[4] = {time, damping, low_cut, volume};
    reverb_set_parameters(*reverb, p, rates_at(rate));
    return reverb;
}

TEST(ReverbParameters, TimeDampingLowCutVolume) {
    auto r = make_reverb(63, 64, 64, 32);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r->comb_gain[j], comb_bases[j]) << j;  // t = 1: the bases
    for (int j = 0; j < 2; ++j) EXPECT_EQ(r->allpass_gain[j], allpass_bases[j]) << j;
    // Damping and volume are value / 128, while the low cut is the fourth power of that: 64 gives
    // 0.5^4 = 1/16, and volume 32 gives 0.25.
    EXPECT_EQ(r->damping, 0.5f);
    EXPECT_EQ(r->low_cut, 1.0f / 16.0f);
    EXPECT_EQ(r->input_gain, 0.25f);

    struct Case {
        float time;
        int32_t rate;
        // The exponents follow t = (64 / (time + 1))^2 * 44100 / rate. Time 127 gives 0.5^2 =
        // 0.25, time 31 gives 2^2 = 4, and time 0 gives 64^2 = 4,096, which leaves the comb gains
        // practically at 0.
        double t;
    } const cases[] = {{127, 44100, 0.25}, {31, 44100, 4.0}, {63, 48000, 44100.0 / 48000}, {0, 44100, 4096.0}};
    for (const auto& c : cases) {
        auto rv = make_reverb(c.time, 128, 32, 0, c.rate);
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(rv->comb_gain[j], std::pow(comb_bases[j], c.t), 2e-7) << c.time;
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(rv->allpass_gain[j], std::pow(allpass_bases[j], c.t), 2e-7) << c.time;
        // Both one-pole coefficients shrink as the rate grows: at 48,000 the factor is 0.91875, so
        // a damping of 128 becomes 0.91875 and no longer 1.
        const double scale = 44100.0 / c.rate;
        EXPECT_FLOAT_EQ(rv->damping, static_cast<float>(scale));
        EXPECT_FLOAT_EQ(rv->low_cut, static_cast<float>(std::pow(0.25, 4) * scale));
    }
}

// Impulse response of the reverb (a run with an impulse minus a run with silence, which removes what
// the anti-denormal offset contributes), with plain combs (damping 1), time 63 and no low cut.
std::vector<float> reverb_impulse_response(float low_cut, uint32_t n) {
    // Damping 128 makes the coefficient 1 at 44,100, so a comb's state simply follows its driven
    // value, and volume 128 passes the impulse with gain 1.
    auto with = make_reverb(63, 128, low_cut, 128);
    auto without = make_reverb(63, 128, low_cut, 128);
    std::vector<float> bus(n, 0.0f), silent(n, 0.0f), a(2 * n, 0.0f), b(2 * n, 0.0f);
    bus[0] = 1.0f;
    for (uint32_t start = 0; start < n; start += 128) {
        const uint32_t count = std::min(128u, n - start);
        reverb_process(*with, bus.data() + start, a.data() + 2 * start, count);
        reverb_process(*without, silent.data() + start, b.data() + 2 * start, count);
    }
    for (uint32_t i = 0; i < 2 * n; ++i) a[i] -= b[i];
    return a;
}

TEST(Reverb, ImpulseResponseHasTheCombAndAllPassTimesAndSigns) {
    // 2,600 samples stop short of the earliest second comb echo, at 2 * 1,309 = 2,618, so the taps
    // below contain first echoes only.
    const std::vector<float> h = reverb_impulse_response(0, 2600);
    const double g[4] = {comb_bases[0], comb_bases[1], comb_bases[2], comb_bases[3]};
    const double a1 = allpass_bases[0], a2 = allpass_bases[1];
    // The combs are fed +x, -x, +x, -x, so the direct sound cancels; each comb's first echo then passes
    // both all-passes, whose direct path is (-a1)(-a2), their first delayed terms (1 - a^2).
    struct Tap {
        int side;
        uint32_t at;
        double value;
    } const taps[] = {
        {0, 0, 0.0},
        {0, 1309, g[0] * a1 * a2},
        {0, 1309 + 74, -g[0] * a1 * (1 - a2 * a2)},
        {0, 1309 + 220, -g[0] * (1 - a1 * a1) * a2},
        {0, 1635, -g[1] * a1 * a2},
        {0, 1811, g[2] * a1 * a2},
        {0, 1926, -g[3] * a1 * a2},
        {1, 0, 0.0},
        {1, 1327, g[0] * a1 * a2},
        {1, 1327 + 77, -g[0] * a1 * (1 - a2 * a2)},
        {1, 1327 + 205, -g[0] * (1 - a1 * a1) * a2},
        {1, 1631, -g[1] * a1 * a2},
        {1, 1833, g[2] * a1 * a2},
        {1, 1901, -g[3] * a1 * a2},
    };
    for (const auto& t : taps)
        EXPECT_NEAR(h[2 * t.at + t.side], t.value, 2e-6) << (t.side == 0 ? "left " : "right ") << t.at;
    // Nothing reaches either side before its first comb echo.
    for (uint32_t i = 1; i < 1309; ++i) ASSERT_NEAR(h[2 * i], 0.0f, 1e-7) << i;
    // The right side starts later because its first comb is 1,327 samples long, against 1,309 on
    // the left.
    for (uint32_t i = 1; i < 1327; ++i) ASSERT_NEAR(h[2 * i + 1], 0.0f, 1e-7) << i;

    // A low cut of 64 (coefficient 1/16) takes 1/16 off the first echo, whose predecessor samples are 0.
    const std::vector<float> cut = reverb_impulse_response(64, 1400);
    // The low cut subtracts its already updated state, so the echo of about 0.959 loses a
    // sixteenth of itself and arrives as about 0.899.
    EXPECT_NEAR(cut[2 * 1309], g[0] * a1 * a2 * (1 - 1.0 / 16), 2e-6);
}

// With volume 0 the input gain is 0, but the offset still enters the combs. A comb settles at plus
// or minus offset / (1 - gain), and as the four gains differ, the alternating signs do not cancel.
// A low cut of 0 lets this constant through.
TEST(Reverb, VolumeZeroSettlesToAConstantThatTheMainDcBlockerRemoves) {
    auto r = make_reverb(69, 52, 0, 0);  // the stored tune's reverb
    const uint32_t n = 600000;
    std::vector<float> bus(128, 0.0f), mix(256);
    float last_left = 0.0f, previous_left = 0.0f;
    StereoDcBlocker dc{};
    float blocked = 1.0f;
    for (uint32_t start = 0; start < n; start += 128) {
        // The reverb adds to the mix, so the buffer must be cleared before each call or the
        // earlier output would pile up.
        std::fill(mix.begin(), mix.end(), 0.0f);
        reverb_process(*r, bus.data(), mix.data(), 128);
        previous_left = last_left;
        // Index 254 is the left sample of the last of the 128 pairs.
        last_left = mix[254];
        stereo_dc_blocker_process(dc, rates_at(44100).dc_pole, mix.data(), 128);
        blocked = mix[254];
    }
    // After about 13.6 seconds of silence the constant is still above 1e-6 and equal, within 1e-9,
    // to that of the call before, while the blocked output is practically gone.
    EXPECT_GT(std::fabs(last_left), 1e-6f);
    EXPECT_NEAR(last_left, previous_left, 1e-9);
    EXPECT_LT(std::fabs(blocked), 1e-9f);
}

TEST(Reverb, UnderflowClearsTheRunningStateAndKeepsTheSettings) {
    auto r = make_reverb(63, 100, 10, 64);
    std::vector<float> bus = noise(128, 0.5f), mix(256, 0.0f);
    reverb_process(*r, bus.data(), mix.data(), 128);
    EXPECT_NE(r->comb_state[0], 0.0f);  // normal use: no underflow, the state stays
    // A value just above the smallest normal float in the slot comb 1 reads next: gain times it underflows.
    r->lines[r->index[0]] = 1.2e-38f;
    // Copies the whole reverb, so the settings can be compared after the call that clears the
    // running state.
    const Reverb settings = *r;
    reverb_process(*r, bus.data(), mix.data(), 128);
    // The second call was fed noise as well, so zero lines and indexes show that nothing is
    // written to them after the clearing.
    for (float v : r->lines) ASSERT_EQ(v, 0.0f);
    for (uint32_t k : r->index) EXPECT_EQ(k, 0u);
    for (float s : r->comb_state) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(r->low_cut_state[0], 0.0f);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r->comb_gain[j], settings.comb_gain[j]);
    EXPECT_EQ(r->damping, settings.damping);
    EXPECT_EQ(r->input_gain, settings.input_gain);
    EXPECT_EQ(r->low_cut, settings.low_cut);
}

// The reverb one sample at a time: per side four combs, then two all-passes, then the low cut.
float plain_reverb_side(Reverb& r, uint32_t base, uint32_t side, float x) {
    // Start of each line in the shared array, as running sums of the lengths: 1,309, then 1,309 +
    // 1,635 = 2,944, and so on. Entries 0 to 5 are the left side and 6 to 11 the right, each with
    // four combs before two all-passes.
    const uint32_t offsets[12] = {0, 1309, 2944, 4755, 6681, 6901, 6975, 8302, 9933, 11766, 13667, 13872};
    float sum = 0.0f;
    for (uint32_t j = 0; j < 4; ++j) {
        float* data = r.lines + offsets[base + j];
        uint32_t& k = r.index[base + j];
        // The slot is read before it is overwritten below, which makes the delay equal to the full
        // line length.
        const float fed_back = r.comb_gain[j] * data[k];
        const float driven = j % 2 == 0 ? fed_back + x : fed_back - x;
        float& c = r.comb_state[4 * side + j];
        c = c + r.damping * (driven - c);
        // The damped value goes back into the line, so an echo loses more of its high frequencies
        // on each trip.
        data[k] = c;
        if (++k == reverb_line_lengths[base + j]) k = 0;
        // Starts from the first comb and not from 0 + c, which would turn a negative zero into a
        // positive one. The order of the additions matters too, because the comparison is bit for
        // bit.
        sum = j == 0 ? c : sum + c;
    }
    float y = sum;
    for (uint32_t j = 0; j < 2; ++j) {
        float* data = r.lines + offsets[base + 4 + j];
        uint32_t& k = r.index[base + 4 + j];
        const float d = data[k];
        const float v = y + r.allpass_gain[j] * d;
        data[k] = v;
        // Uses the value just stored: with d = 0 the input comes out times -gain, and a delayed
        // value comes out times 1 - gain^2.
        y = d - r.allpass_gain[j] * v;
        if (++k == reverb_line_lengths[base + 4 + j]) k = 0;
    }
    float& lc = r.low_cut_state[side];
    // The state is updated before it is subtracted. With coefficient 0 it stays at 0 and the
    // signal passes unchanged.
    lc = lc + r.low_cut * (y - lc);
    return y - lc;
}

TEST(Reverb, CallsOfAnyLengthMatchTheReverbOneSampleAtATimeBitForBit) {
    // Call lengths that end runs short of and across every line's wrap, over more than the longest line.
    for (float low_cut : {0.0f, 40.0f}) {
        auto fast = make_reverb(63, 90, low_cut, 100);
        auto plain = make_reverb(63, 90, low_cut, 100);
        const std::vector<float> bus = noise(6000, 0.7f);
        // Both mixes start from the same noise, so a reverb that overwrote the buffer instead of
        // adding to it would fail.
        std::vector<float> fast_mix = noise(12000, 0.3f), plain_mix = fast_mix;
        const uint32_t lengths[] = {1, 7, 64, 65, 3, 200, 73, 1000, 128, 139};
        uint32_t at = 0;
        for (uint32_t call = 0; at < bus.size(); ++call) {
            // One round of lengths adds up to 1,680, so 6,000 samples take three rounds and eight
            // more calls, the last cut from 1,000 to 547. The explicit type is needed because
            // size() - at is a size_t.
            const uint32_t count = std::min<uint32_t>(lengths[call % 10], bus.size() - at);
            reverb_process(*fast, bus.data() + at, fast_mix.data() + 2 * at, count);
            for (uint32_t i = at; i < at + count; ++i) {
                // Gain and offset are applied once, and both sides get the same input. Their
                // outputs differ only through the line lengths.
                const float x = bus[i] * plain->input_gain + denormal_offset;
                plain_mix[2 * i] += plain_reverb_side(*plain, 0, 0, x);
                plain_mix[2 * i + 1] += plain_reverb_side(*plain, 6, 1, x);
            }
            at += count;
            SCOPED_TRACE(testing::Message() << "low cut " << low_cut << " call " << call);
            // Comparing the bytes after each call covers lines, indexes and filter states, and
            // names the first call that differs. It also tells 0 from -0, which == does not.
            ASSERT_EQ(0, std::memcmp(fast.get(), plain.get(), sizeof(Reverb)));
        }
        ASSERT_EQ(0, std::memcmp(fast_mix.data(), plain_mix.data(), fast_mix.size() * sizeof(float)));
        // A non-zero state shows that the run did not end on the underflow clearing, which the
        // one-sample version does not model.
        EXPECT_NE(fast->comb_state[0], 0.0f);
    }
}

CutFilters make_cut(float low, float high) {
    CutFilters cut{};
    cut_filters_reset(cut);
    const float p[2] = {low, high};
    cut_filters_set_parameters(cut, p);
    return cut;
}

TEST(CutFilters, Coefficients) {
    struct Case {
        float p;
        float coefficient;
    } const cases[] = {{127, 1.0f}, {126, (127.0f / 128) * (127.0f / 128)}, {63, 0.25f}, {0, 1.0f / 16384}};
    for (const auto& c : cases) {
        const CutFilters cut = make_cut(c.p, c.p);
        EXPECT_EQ(cut.low_coefficient, c.coefficient) << c.p;
        EXPECT_EQ(cut.high_coefficient, c.coefficient) << c.p;
    }
}

TEST(CutFilters, HighCutBypassAtOneAndFilteringBelow) {
    // Low cut 127 (coefficient 1) makes a first difference; high cut 127 bypasses and leaves h alone.
    CutFilters bypass = make_cut(127, 127);
    // A marker value: it can only survive the call if the bypassed high cut leaves its state
    // alone.
    bypass.high_state[0] = 0.125f;
    const std::vector<float> x = noise(200, 1.0f, 41);
    std::vector<float> y = x;
    cut_filters_process(bypass, y.data(), 100);
    // The output is the input minus the state from before the update. With coefficient 1 that
    // state is the previous sample. Updating first, as the reverb's low cut does, would give
    // silence here.
    for (int i = 0; i < 100; ++i)
        for (int s = 0; s < 2; ++s)
            ASSERT_NEAR(y[2 * i + s], x[2 * i + s] - (i == 0 ? 0.0f : x[2 * (i - 1) + s]), 1e-6) << i;
    EXPECT_EQ(bypass.high_state[0], 0.125f);

    // High cut 63 (coefficient 1/4) after the first difference of an impulse on the left only.
    CutFilters cut = make_cut(127, 63);
    std::vector<float> pairs(2 * 6, 0.0f);
    pairs[0] = 1.0f;
    cut_filters_process(cut, pairs.data(), 6);
    // The first difference turns the impulse into 1, -1, 0, 0. The high cut moves a quarter of the
    // way each time: 0.25, then 0.25 - 1.25 / 4 = -0.0625, and after that 3/4 of the value before.
    const float expected[] = {0.25f, -0.0625f, -0.046875f, -0.03515625f, -0.0263671875f, -0.019775390625f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pairs[2 * i], expected[i]) << i;
        EXPECT_EQ(pairs[2 * i + 1], 0.0f) << i;
    }
    // Low cut 126: a DC step decays by (1 - c) per sample.
    CutFilters low = make_cut(126, 127);
    std::vector<float> dc(2 * 4, 1.0f);
    cut_filters_process(low, dc.data(), 4);
    const double c = (127.0 / 128) * (127.0 / 128);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(dc[2 * i], std::pow(1 - c, i), 1e-6) << i;
}

// Owns the chain together with the delay's two lines. The delay works on these buffers, so they
// have to live as long as it is used, and they are attached before the reset.
struct Master {
    std::unique_ptr<GlobalEffects> fx = std::make_unique<GlobalEffects>();
    std::vector<float> left = std::vector<float>(32768), right = std::vector<float>(32768);
    Master() {
        mod_delay_attach(fx->delay, left.data(), right.data(), 32767);
        global_effects_reset(*fx);
    }
};

TEST(GlobalEffects, StoredGlobalBlockSettings) {
    // The 22 values split in chain order into 4 for the reverb, 7 for the delay, 2 for the cuts
    // and 9 for the compressor.
    const float globals[22] = {69, 52, 0, 0, 79, 87, 31, 30, 0, 127, 0, 0, 127, 2, 1, 1, 127, 115, 32, 5, 127, 67};
    Master m;
    global_effects_set_parameters(*m.fx, globals, rates_at(44100));
    const GlobalEffects& fx = *m.fx;
    EXPECT_EQ(fx.reverb.input_gain, 0.0f);
    // These results match (value - 64) / 64 for the stored 79 and 87, and 248 samples per step for
    // the stored times 31 and 30.
    EXPECT_EQ(fx.delay.wet, 15.0f / 64.0f);
    EXPECT_EQ(fx.delay.feedback, 23.0f / 64.0f);
    EXPECT_EQ(fx.delay.delay_left, 7688);
    EXPECT_EQ(fx.delay.delay_right, 7440);
    EXPECT_EQ(fx.delay.modulation_depth, 1015u);  // 127 / 128 * 1,023
    EXPECT_EQ(fx.cut.low_coefficient, 1.0f / 16384.0f);
    EXPECT_EQ(fx.cut.high_coefficient, 1.0f);
    EXPECT_EQ(fx.compressor.mode_index, 3);
    EXPECT_EQ(fx.compressor.lookahead, 5601);
    EXPECT_FLOAT_EQ(fx.compressor.output_gain, static_cast<float>(std::exp2(3.0 / 16)));
}

TEST(GlobalEffects, ChainRunsReverbDelayDcBlockerCutsCompressorInOrder) {
    const float globals[22] = {50, 60, 30, 100, 100, 80, 3, 2, 60, 20, 80, 40, 100, 1, 1, 1, 0, 70, 90, 0, 20, 64};
    // Two complete masters with their own lines, so running the reference cannot disturb the chain
    // under test.
    Master m, reference;
    global_effects_set_parameters(*m.fx, globals, rates_at(44100));
    global_effects_set_parameters(*reference.fx, globals, rates_at(44100));
    const RateConstants rates = rates_at(44100);
    float level_left[128], level_right[128];
    const std::vector<float> reverb_bus = noise(128, 0.5f, 51), delay_bus = noise(128, 0.5f, 52),
                             mix_in = noise(256, 0.5f, 53);
    std::vector<float> mix, expected;
    for (int frame = 0; frame < 6; ++frame) {
        // Both mixes restart from the same input in each frame, while the effects keep their
        // state. The comparison after the loop sees the last frame, which depends on the five
        // before it through that state.
        mix = mix_in;
        global_effects_process(*m.fx, rates, reverb_bus.data(), delay_bus.data(), mix.data(), level_left, level_right,
                               128);
        expected = mix_in;
        GlobalEffects& r = *reference.fx;
        reverb_process(r.reverb, reverb_bus.data(), expected.data(), 128);
        mod_delay_process_mono_in(r.delay, delay_bus.data(), expected.data(), 128);
        // Comes after the reverb because the reverb can leave a constant offset in the mix, as the
        // volume-zero test shows.
        stereo_dc_blocker_process(r.dc_blocker, rates.dc_pole, expected.data(), 128);
        cut_filters_process(r.cut, expected.data(), 128);
        compressor_process(r.compressor, expected.data(), 128, level_left, level_right);
    }
    EXPECT_EQ(mix, expected);
}

// The mix starts as noise and both buses carry noise, so the exact zeros come from the chain
// itself. Whoever resets the master has to set the globals before sound can pass.
TEST(GlobalEffects, ResetMainCompressorSilencesUntilTheGlobalsAreSet) {
    Master m;
    float level_left[128], level_right[128];
    std::vector<float> bus = noise(128, 0.5f), mix = noise(256, 0.5f);
    global_effects_process(*m.fx, rates_at(44100), bus.data(), bus.data(), mix.data(), level_left, level_right, 128);
    for (float v : mix) ASSERT_EQ(v, 0.0f);
}

}  // namespace
