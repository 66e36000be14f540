// Modulated delay: parameter mapping, the global delay's impulse times, feedback, the interpolated and
// triangle-modulated read, and the bypass at amount 64.
#include "synth/mod_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects_support.h"
#include "synth/numeric.h"

using namespace effects_test;

namespace {

// Checks the modulated delay against hand-worked echo times and, for exact arithmetic, against a
// plain model that runs one sample at a time. A fixture owns the two lines, attaches them to a
// ModDelay and resets it. Tests then set parameters and run either the stereo call, which rewrites
// interleaved pairs in place, or the mono-input call, which adds the wet signal to a mix. The
// lines, write index and phase carry over between calls, so splitting the input into blocks must
// not change the result.
struct DelayFixture {
    std::vector<float> left, right;
    ModDelay delay{};
    // The lines start at 7 rather than 0, so a reset that failed to clear them would show up in
    // the first read.
    explicit DelayFixture(uint32_t length) : left(length, 7.0f), right(length, 7.0f) {
        // The last argument is the index mask, length - 1, which wraps positions correctly only
        // when length is a power of two. The delay works on the vectors' storage, so they must not
        // be resized afterwards.
        mod_delay_attach(delay, left.data(), right.data(), length - 1);
        mod_delay_reset(delay);
    }
    void set(float amount, float feedback, float delay_left, float delay_right, float rate, float depth,
             float phase, int32_t sample_rate = 44100) {
        // The array order is the parameter layout that mod_delay_set_parameters reads. Amount,
        // feedback and phase are centred on 64, so 64 means no wet signal, no feedback and no
        // phase offset.
        const float p[7] = {amount, feedback, delay_left, delay_right, rate, depth, phase};
        mod_delay_set_parameters(delay, p, rates_at(sample_rate));
    }
};

TEST(ModDelayParameters, Mapping) {
    DelayFixture chorus(2048), global(32768);
    for (float v : chorus.left) ASSERT_EQ(v, 0.0f);  // reset cleared the lines
    // Wet is (amount - 64) / 64 and dry is 1 - |wet|, so 96 gives 0.5 for both. Feedback uses the
    // same centring, which turns 0 into -1.
    chorus.set(96, 0, 127, 1, 127, 64, 128);
    EXPECT_EQ(chorus.delay.wet, 0.5f);
    EXPECT_EQ(chorus.delay.dry, 0.5f);
    EXPECT_EQ(chorus.delay.feedback, -1.0f);
    EXPECT_EQ(chorus.delay.delay_left, 1016);  // 8 samples per step
    EXPECT_EQ(chorus.delay.delay_right, 8);
    EXPECT_EQ(chorus.delay.modulation_depth, 512u);  // 511.5 rounds to even
    EXPECT_EQ(chorus.delay.phase_offset, 0x80000000u);
    // The rate is a phase increment per sample, where 2^32 is one full cycle. Multiplying by the
    // sample rate and dividing by 2^32 turns it back into Hz.
    EXPECT_NEAR(chorus.delay.modulation_rate * 44100.0 / 4294967296.0, 19.2, 0.05);

    // The longer line selects the coarser delay step: 31 * 248 = 7688 here, where the 2048 line
    // would give 31 * 8 = 248.
    global.set(127, 87, 31, 30, 0, 32, 0);
    EXPECT_EQ(global.delay.wet, 63.0f / 64.0f);
    EXPECT_EQ(global.delay.dry, 1.0f / 64.0f);
    EXPECT_EQ(global.delay.feedback, 23.0f / 64.0f);
    EXPECT_EQ(global.delay.delay_left, 7688);  // 248 samples per step
    EXPECT_EQ(global.delay.delay_right, 7440);
    EXPECT_EQ(global.delay.modulation_depth, 256u);  // 255.75
    EXPECT_EQ(global.delay.phase_offset, 0x80000000u);  // 2 * -2^30
    // Rate 0 is still a slow sweep of about 50 seconds per cycle, so a test that needs a still
    // phase must zero modulation_rate itself.
    EXPECT_NEAR(global.delay.modulation_rate * 44100.0 / 4294967296.0, 0.0198, 0.0005);

    struct PhaseCase {
        float phase;
        uint32_t offset;
    } const phases[] = {{64, 0}, {96, 0x40000000u}, {32, 0xC0000000u}, {80, 0x20000000u}};
    // Each phase step is 2^25: 96 gives 32 * 2^25 = 0x40000000, and 32 gives the negative of that,
    // which wraps to 0xC0000000.
    for (const auto& c : phases) {
        global.set(127, 64, 1, 1, 0, 0, c.phase);
        EXPECT_EQ(global.delay.phase_offset, c.offset) << c.phase;
    }
    // The modulation rate follows the sample rate.
    chorus.set(96, 64, 0, 0, 100, 0, 64, 48000);
    const uint32_t at_48k = chorus.delay.modulation_rate;
    chorus.set(96, 64, 0, 0, 100, 0, 64, 44100);
    // The same Hz needs a smaller increment at a higher sample rate, so the 44.1 kHz value is
    // scaled by 44100 / 48000. The tolerance of 1 covers rounding to an integer.
    EXPECT_NEAR(at_48k, chorus.delay.modulation_rate * 44100.0 / 48000.0, 1.0);
}

TEST(ModDelay, GlobalImpulseReturnsRightAt7440AndLeftAt7687Once) {
    DelayFixture global(32768);
    global.set(127, 64, 31, 30, 0, 0, 64);
    const uint32_t n = 20000;
    std::vector<float> bus(n, 0.0f), mix(2 * n, 0.0f);
    bus[0] = 1.0f;
    // Blocks of 128 make the echo cross many call boundaries. The last block has 20000 - 156 * 128
    // = 32 samples.
    for (uint32_t start = 0; start < n; start += 128) {
        const uint32_t count = std::min(128u, n - start);
        mod_delay_process_mono_in(global.delay, bus.data() + start, mix.data() + 2 * start, count);
    }
    const float wet = 63.0f / 64.0f;
    // Everywhere else the lines carry only the anti-denormal offset, read back times wet.
    const float floor = wet * denormal_offset;
    for (uint32_t i = 0; i < n; ++i) {
        // The left delay is 7688, yet its echo lands at 7687 because the left side reads one
        // sample later than the right. Before that the read still finds cleared slots, hence
        // exactly 0 rather than the floor.
        const float expected_left = i == 7687 ? wet * (1.0f + denormal_offset) : (i < 7687 ? 0.0f : floor);
        const float expected_right = i == 7440 ? wet * (1.0f + denormal_offset) : (i < 7440 ? 0.0f : floor);
        ASSERT_NEAR(mix[2 * i], expected_left, 1e-7) << "left " << i;
        ASSERT_NEAR(mix[2 * i + 1], expected_right, 1e-7) << "right " << i;
    }
}

TEST(ModDelay, FeedbackZeroInvertsEachEchoAtFullLevel) {
    DelayFixture global(32768);
    global.set(128, 0, 2, 1, 0, 0, 64);  // wet 1, feedback -1, delays 496 and 248
    std::vector<float> bus(2000, 0.0f), mix(4000, 0.0f);
    bus[0] = 1.0f;
    mod_delay_process_mono_in(global.delay, bus.data(), mix.data(), 2000);
    for (int echo = 1; echo <= 7; ++echo) {
        // Feedback acts on what is written back, not on the first read. Echo 1 therefore comes out
        // positive, and each further trip through the line flips the sign.
        const float sign = echo % 2 == 1 ? 1.0f : -1.0f;
        EXPECT_NEAR(mix[2 * (248 * echo) + 1], sign, 1e-5) << echo;
        // The left echoes repeat every 495 samples, not 496, again because of the later read. Only
        // four of them fit into 2000 samples, the fourth at 1980.
        if (495 * echo < 2000) {
            EXPECT_NEAR(mix[2 * (495 * echo)], sign, 1e-5) << echo;
        }
    }
}

TEST(ModDelay, ReadIsInterpolatedAlongTheTriangle) {
    // Rate 0 and a fixed phase: the triangle is 2u, folded when u's top bit is set; times depth it gives
    // whole samples and a fraction. A ramp input makes the read position visible directly.
    struct Case {
        uint32_t phase, depth;
        double extra;  // samples added to the base delay
    } const cases[] = {
        {0x00000000u, 1, 0.0},
        {0x20000000u, 1, 0.25},
        {0x40000000u, 1, 0.5},
        {0xA0000000u, 1, 0.7499998807907104},  // folded: NOT(0x40000000) = 0xBFFFFFFF
        {0x20000000u, 8, 2.0},
        {0x30000000u, 10, 3.75},
        {0x7FFFFFFFu, 4, 3.9999997615814209},
    };
    for (const auto& c : cases) {
        DelayFixture chorus(2048);
        chorus.set(128, 64, 12, 12, 0, 0, 64);  // wet 1, dry 0, no feedback, base delay 96
        // These fields are written after set, which would otherwise derive them from the
        // parameters. With the rate at 0 the phase stays put, so each sample of the run uses the
        // same read offset.
        chorus.delay.modulation_rate = 0;
        chorus.delay.modulation_phase = c.phase;
        chorus.delay.modulation_depth = c.depth;
        std::vector<float> pairs(2 * 400);
        for (int i = 0; i < 400; ++i) pairs[2 * i] = pairs[2 * i + 1] = static_cast<float>(i);
        mod_delay_process_stereo(chorus.delay, pairs.data(), 400);
        // Sample 300 lies well past the longest delay here, just under 100 samples, so both
        // interpolation neighbours are already on the ramp. With extra 0.25 the right side reads
        // 300 - 96.25 = 203.75 and the left 204.75.
        const int i = 300;
        const double offset = denormal_offset;
        // The right side reads D + phi back, the left side one sample later.
        EXPECT_NEAR(pairs[2 * i + 1], i - (96 + c.extra) + offset, 2e-5) << std::hex << c.phase << " " << c.depth;
        EXPECT_NEAR(pairs[2 * i], i + 1 - (96 + c.extra) + offset, 2e-5) << std::hex << c.phase << " " << c.depth;
    }
}

TEST(ModDelay, ChorusMixesDryAndWetAndPhaseAdvancesPerSample) {
    DelayFixture chorus(2048);
    chorus.set(32, 64, 4, 4, 90, 0, 64);  // wet -0.5, dry 0.5, delay 32
    const std::vector<float> x = noise(200, 1.0f);
    std::vector<float> pairs = interleave(x, x);
    const uint32_t rate = chorus.delay.modulation_rate;
    mod_delay_process_stereo(chorus.delay, pairs.data(), 200);
    for (int i = 0; i < 200; ++i) {
        // The offset is added to the input before it is split, so it appears in the dry part as
        // well as in the delayed part.
        const float xi = x[i] + denormal_offset;
        const float right_read = i >= 32 ? x[i - 32] + denormal_offset : 0.0f;
        const float left_read = i >= 31 ? x[i - 31] + denormal_offset : 0.0f;
        ASSERT_FLOAT_EQ(pairs[2 * i + 1], xi * 0.5f + right_read * -0.5f) << i;
        ASSERT_FLOAT_EQ(pairs[2 * i], xi * 0.5f + left_read * -0.5f) << i;
    }
    // The phase counts modulo 2^32, and the unsigned product wraps in the same way. It advances
    // even though the depth is 0.
    EXPECT_EQ(chorus.delay.modulation_phase, 200u * rate);
    EXPECT_EQ(chorus.delay.write_index, 200u);
}

// The delay in plain float one sample at a time: triangle, interpolated read, mix and feedback.
struct PlainDelay {
    std::vector<float> left, right;
    uint32_t index = 0, phase = 0;
    explicit PlainDelay(uint32_t length) : left(length, 0.0f), right(length, 0.0f) {}
    float read(const std::vector<float>& line, const ModDelay& d, int32_t base, uint32_t u, uint32_t extra) const {
        const uint32_t mask = static_cast<uint32_t>(line.size() - 1);
        // Doubling u makes one cycle rise and fall: the top bit is shifted out, and in the second
        // half the complement makes the value run back down.
        const uint32_t tri = (u & 0x80000000u) ? ~(u << 1) : u << 1;
        // The high word of the 64-bit product is the whole number of samples and the low word the
        // fraction. For u = 0x30000000 and depth 10, 0.375 * 10 gives 3 and 0.75.
        const uint64_t product = static_cast<uint64_t>(tri) * d.modulation_depth;
        const uint32_t whole = static_cast<uint32_t>(base) + static_cast<uint32_t>(product >> 32);
        // Dropping 9 bits leaves 23, which a float holds exactly, so the conversion adds no
        // rounding of its own.
        const float fraction = static_cast<float>(static_cast<uint32_t>(product) >> 9) / 8388608.0f;
        // The subtraction may wrap below zero. The mask still finds the right slot, because the
        // line length divides 2^32.
        const uint32_t pos = (index - whole - extra) & mask;
        const float a = line[pos], b = line[(pos + 1) & mask];
        // Here a is the older sample and b the newer, so a larger fraction moves the read back in
        // time. With fraction 0 the result is b. Results are compared exactly, so reordering this
        // arithmetic can break the match.
        return a + (1.0f - fraction) * (b - a);
    }
    // One sample: x_left and x_right in, the two outputs out.
    void step(const ModDelay& d, float in_left, float in_right, float& out_left, float& out_right, bool mono_in) {
        const uint32_t mask = static_cast<uint32_t>(left.size() - 1);
        const float x_left = in_left + denormal_offset, x_right = in_right + denormal_offset;
        // The mono-input call adds only the echo to the mix, so the dry share is dropped here
        // whatever d.dry holds.
        const float dry = mono_in ? 0.0f : d.dry;
        // Both reads must come before the writes below: at a total delay of 0 the slot at index is
        // still needed for its old value.
        const float d_right = read(right, d, d.delay_right, phase + d.phase_offset, 1);
        const float d_left = read(left, d, d.delay_left, phase, 0);
        out_left = x_left * dry + d_left * d.wet;
        out_right = x_right * dry + d_right * d.wet;
        left[index] = x_left + d_left * d.feedback;
        right[index] = x_right + d_right * d.feedback;
        phase += d.modulation_rate;
        index = (index + 1) & mask;
    }
};

TEST(ModDelay, BlocksOfSamplesMatchThePlainFormula) {
    // Chorus and global delay with modulation and feedback, delays short and long, in frames of uneven
    // sizes: the same to the last bit as one sample at a time.
    struct Case {
        // The delay 128 and depth 128 cases fill the line: 1024 + 1023 = 2047 for the short one
        // and 31744 + 1023 = 32767 for the long one.
        uint32_t length;
        float delay_left, delay_right, depth, feedback;
    } const cases[] = {{2048, 0, 0, 30, 90}, {2048, 0.5f, 0.5f, 40, 30}, {2048, 1, 1, 20, 100},
                       {2048, 40, 50, 90, 80},  {2048, 128, 128, 128, 120}, {32768, 9, 12, 100, 90},
                       {32768, 128, 127, 128, 20}};
    for (const Case& c : cases) {
        for (bool mono_in : {false, true}) {
            DelayFixture fixture(c.length);
            fixture.set(100, c.feedback, c.delay_left, c.delay_right, 100, c.depth, 90);
            PlainDelay plain(c.length);
            const std::vector<float> x = noise(3000, 1.0f, 5), y = sine(3000, 0.003, 0.7);
            std::vector<float> pairs = interleave(x, y), expected = pairs;
            // The mix starts at 0.25, so a call that overwrote it instead of adding would fail.
            std::vector<float> mixed(2 * 3000, 0.25f), expected_mixed = mixed;
            uint32_t start = 0;
            // The sizes add up to 3000, which takes the write index once round the 2048 line, so
            // some blocks straddle the wrap.
            for (uint32_t size : {1u, 7u, 128u, 139u, 3u, 1000u, 279u, 1443u}) {
                if (mono_in)
                    mod_delay_process_mono_in(fixture.delay, x.data() + start, mixed.data() + 2 * start, size);
                else
                    mod_delay_process_stereo(fixture.delay, pairs.data() + 2 * start, size);
                start += size;
            }
            for (uint32_t i = 0; i < start; ++i) {
                float l, r;
                if (mono_in) {
                    plain.step(fixture.delay, x[i], x[i], l, r, true);
                    expected_mixed[2 * i] += l;
                    expected_mixed[2 * i + 1] += r;
                } else {
                    plain.step(fixture.delay, x[i], y[i], l, r, false);
                    expected[2 * i] = l;
                    expected[2 * i + 1] = r;
                }
            }
            SCOPED_TRACE(testing::Message() << "length " << c.length << " delays " << fixture.delay.delay_left << " "
                                            << fixture.delay.delay_right << " mono " << mono_in);
            for (uint32_t i = 0; i < 2 * start; ++i) {
                if (mono_in)
                    ASSERT_EQ(mixed[i], expected_mixed[i]) << i;
                else
                    ASSERT_EQ(pairs[i], expected[i]) << i;
            }
            EXPECT_EQ(fixture.delay.write_index, plain.index);
            EXPECT_EQ(fixture.delay.modulation_phase, plain.phase);
        }
    }
}

TEST(ModDelay, Amount64BypassesEverything) {
    DelayFixture chorus(2048);
    chorus.set(64, 100, 10, 20, 100, 100, 100);
    // The sign bit tells +0 from -0, which an ordinary comparison with 0 cannot do.
    ASSERT_EQ(std::signbit(chorus.delay.wet), false);
    std::vector<float> pairs = noise(256, 1.0f);
    const std::vector<float> before = pairs;
    mod_delay_process_stereo(chorus.delay, pairs.data(), 128);
    EXPECT_EQ(pairs, before);
    std::vector<float> bus = noise(128, 1.0f), mix(256, 0.25f);
    mod_delay_process_mono_in(chorus.delay, bus.data(), mix.data(), 128);
    for (float v : mix) ASSERT_EQ(v, 0.25f);
    // The bypass also freezes the state: no slot is written and neither index nor phase moves, so
    // the lines still hold the zeros from the reset.
    EXPECT_EQ(chorus.delay.write_index, 0u);
    EXPECT_EQ(chorus.delay.modulation_phase, 0u);
    for (float v : chorus.left) ASSERT_EQ(v, 0.0f);
}

TEST(ModDelay, ZeroTotalDelayReadsTheOldestSlot) {
    // A total delay of 0 (right side D = 0, left side D = 1, as the left reads one sample later) reaches the
    // slot about to be written, which holds the value from a full line length ago.
    DelayFixture chorus(2048);
    chorus.set(128, 64, 0, 0, 0, 0, 64);
    chorus.delay.delay_left = 1;
    std::vector<float> pairs(2 * 4096);
    for (int i = 0; i < 4096; ++i) pairs[2 * i] = pairs[2 * i + 1] = static_cast<float>(i + 1);
    mod_delay_process_stereo(chorus.delay, pairs.data(), 4096);
    // Sample 3000 uses slot 3000 - 2048 = 952, last written by sample 952 with the value 953. A
    // read after the write would give 3001 instead.
    EXPECT_FLOAT_EQ(pairs[2 * 3000], static_cast<float>(3001 - 2048));
    EXPECT_FLOAT_EQ(pairs[2 * 3000 + 1], static_cast<float>(3001 - 2048));
}

}  // namespace
