// Channel strip: bass-boost shelf, parameter slices, the order of the strip's blocks and its sends.
#include "synth/channel_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effects_support.h"
#include "synth/numeric.h"

using namespace effects_test;

namespace {

// The coefficients depend only on value and rate, and the state is reset first, so two calls with
// the same arguments give filters that behave alike. The tests below use this to get a reference
// filter or a clean set of coefficients.
BassBoost make_boost(float value, int32_t rate = 44100) {
    BassBoost boost{};
    bass_boost_reset(boost);
    bass_boost_set_parameters(boost, value, rates_at(rate));
    return boost;
}

TEST(BassBoost, LowShelfGainsAtDcCornerAndTop) {
    // A low shelf of gain A^2 with A = 2^(B / 128): A^2 at DC, A at the 150 Hz corner, unity far above.
    for (int32_t rate : {44100, 48000}) {
        // B = 32 gives A = 2^0.25, about 1.189, so the gain is about 1.414 at DC. B = 127 gives A
        // of about 1.989 and a DC gain of about 3.956.
        for (float b : {32.0f, 127.0f}) {
            const double a = std::exp2(b / 128.0);
            struct Point {
                double hz, gain, tolerance;
            } const points[] = {{0.0, a * a, 1e-3}, {150.0, a, 2e-3}, {16000.0, 1.0, 2e-3}};
            for (const auto& pt : points) {
                // A new filter for each point keeps the history left by one test signal out of the
                // next measurement.
                BassBoost boost = make_boost(b, rate);
                const uint32_t window = static_cast<uint32_t>(rate);  // one second: whole cycles of 150 Hz
                const double cycles = pt.hz / rate;
                // The input lasts two windows: the first second lets the start-up transient die
                // away and only the second is measured. DC uses a constant level.
                std::vector<float> x = pt.hz == 0.0 ? std::vector<float>(2 * window, 0.25f) : sine(2 * window, cycles, 0.25);
                std::vector<float> pairs = interleave(x, x);
                bass_boost_process(boost, pairs.data(), 2 * window);
                double gain;
                if (pt.hz == 0.0) {
                    // Index 2 * (2 * window - 1) is the left sample of the last stereo frame,
                    // where the filter has settled furthest.
                    gain = pairs[2 * (2 * window - 1)] / 0.25;
                } else {
                    // Dividing by the input's own phasor over the same window cancels the
                    // amplitude of 0.25. The last argument, 2, steps over the right samples in the
                    // interleaved output.
                    gain = std::abs(phasor(pairs.data(), window, window, cycles, 2)) /
                           std::abs(phasor(x.data(), window, window, cycles));
                }
                EXPECT_NEAR(gain, pt.gain, pt.tolerance * pt.gain) << "rate " << rate << " B " << b << " at " << pt.hz;
            }
        }
    }
}

TEST(BassBoost, SilenceSettlesAtTheBoostedOffset) {
    // The offset rides on the input, so silence comes out as the shelf's DC gain times 2^-18.
    BassBoost boost = make_boost(127);
    std::vector<float> pairs(2 * 44100, 0.0f);
    bass_boost_process(boost, pairs.data(), 44100);
    const double a = std::exp2(127.0 / 128.0);
    // The expected value is only about 1.5e-5, so the tolerance is scaled by it. A plain 1e-3
    // would also accept an output of zero.
    EXPECT_NEAR(pairs[2 * 44099], a * a * denormal_offset, 1e-3 * a * a * denormal_offset);
    EXPECT_NEAR(pairs[2 * 44099 + 1], a * a * denormal_offset, 1e-3 * a * a * denormal_offset);
}

TEST(BassBoost, OffLeavesBufferAndStatesAndResumesFromThem) {
    // The 384 values are read as 192 stereo frames, processed as 64 and then 128, so the second
    // block starts at value 128.
    const std::vector<float> x = noise(384, 0.5f);
    BassBoost reference = make_boost(64);
    std::vector<float> expected = x;
    bass_boost_process(reference, expected.data(), 64);
    // The reference runs both blocks back to back. The other filter is switched off between the
    // same two blocks and must still end up with identical samples.
    bass_boost_process(reference, expected.data() + 128, 128);

    BassBoost boost = make_boost(64);
    std::vector<float> y = x;
    bass_boost_process(boost, y.data(), 64);
    const float a1 = boost.a1;
    bass_boost_set_parameters(boost, 0.4f, rates_at(44100));  // int(0.4) = 0: off, coefficients kept
    EXPECT_EQ(boost.enabled, 0);
    EXPECT_EQ(boost.a1, a1);
    const BassBoost held = boost;
    // The frame processed while off is a separate copy, so y keeps just the two blocks that are
    // compared with the reference.
    std::vector<float> frame(x.begin(), x.begin() + 128);
    bass_boost_process(boost, frame.data(), 64);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), x.begin()));
    EXPECT_EQ(boost.x1[0], held.x1[0]);
    EXPECT_EQ(boost.y2[1], held.y2[1]);
    // Setting 64 again gives the same coefficients as before, so any difference in the second
    // block could come only from history that was not held.
    bass_boost_set_parameters(boost, 64, rates_at(44100));
    bass_boost_process(boost, y.data() + 128, 128);
    for (int i = 0; i < 384; ++i) ASSERT_EQ(y[i], expected[i]) << i;
}

TEST(BassBoost, BothSidesMatchThePlainShelfFormula) {
    // The shelf in plain float, one side after the other, against bass_boost_process over frames of
    // uneven sizes: the same to the last bit.
    for (float value : {1.0f, 60.0f, 127.0f}) {
        BassBoost boost = make_boost(value);
        const std::vector<float> left = noise(700, 1.0f, 9), right = sine(700, 0.002, 0.8);
        std::vector<float> pairs = interleave(left, right);
        // The frame sizes are 1, 4, 13, 40, 121, 364 and then the remaining 157. History must
        // therefore carry over correctly after very short and long calls alike.
        for (uint32_t start = 0, size = 1; start < 700; start += size, size = size * 3 + 1)
            bass_boost_process(boost, pairs.data() + 2 * start, std::min<uint32_t>(size, 700 - start));
        // Only the coefficients of this fresh copy are read; the formula keeps its own history,
        // starting from zero as after a reset.
        const BassBoost c = make_boost(value);
        for (int side = 0; side < 2; ++side) {
            const std::vector<float>& in = side == 0 ? left : right;
            float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (int i = 0; i < 700; ++i) {
                // The offset is added before the filter, so the stored input history x1 and x2
                // contains it too.
                const float x = in[i] + denormal_offset;
                // The terms must stay in this order, because float sums round differently when
                // regrouped and the comparison allows no error.
                const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                ASSERT_EQ(pairs[2 * i + side], y) << "boost " << value << " side " << side << " at " << i;
            }
            // The final history is checked as well, since an error there would show only in a
            // later frame.
            EXPECT_EQ(boost.y1[side], y1);
            EXPECT_EQ(boost.x2[side], x2);
        }
    }
}

// Neutral settings: distortion off, chorus bypassed (amount 64), compressor off, no bass boost.
std::vector<float> neutral_params() {
    // Volume, receives and sends are 0 here too, so a test that wants signal on a bus has to set
    // them itself. For the chorus amount, 64 is the zero point: 96 gives a wet level of 0.5.
    std::vector<float> p(29, 0.0f);
    p[13] = 64;
    p[14] = 64;
    p[19] = 64;
    return p;
}

// Owns a channel state together with the memory for its chorus delay lines, so both live equally
// long.
struct Strip {
    std::unique_ptr<ChannelState> state = std::make_unique<ChannelState>();
    std::vector<float> left = std::vector<float>(2048), right = std::vector<float>(2048);
    Strip() {
        *state = ChannelState{};
        // Attaching has to follow the assignment above, which would otherwise overwrite what it
        // puts into the chorus. The 2047 is the last valid index of the 2048-entry lines.
        mod_delay_attach(state->chorus, left.data(), right.data(), 2047);
        channel_strip_reset(*state);
    }
    void set(const std::vector<float>& p) { channel_strip_set_parameters(*state, p.data(), rates_at(44100)); }
};

// The main and aux buses hold interleaved stereo, two values per frame, while reverb and delay are
// mono. view() hands out pointers into the vectors, so take it after any vector has been
// reassigned.
struct Buses {
    static constexpr uint32_t n = 128;
    std::vector<float> main_mix = std::vector<float>(2 * n, 0.0f), reverb = std::vector<float>(n, 0.0f),
                       delay = std::vector<float>(n, 0.0f), aux_a = std::vector<float>(2 * n, 0.0f),
                       aux_b = std::vector<float>(2 * n, 0.0f);
    float level_left[max_frame_length], level_right[max_frame_length];
    ChannelBuses view() { return {main_mix.data(), reverb.data(), delay.data(), aux_a.data(), aux_b.data()}; }
};

TEST(ChannelStrip, ParametersTakeTheirSlices) {
    Strip strip;
    std::vector<float> p = neutral_params();
    p[0] = 127 * 63.0f / 64.0f;  // controller 7 at 127 through the stored route (7, 127, 59)
    p[1] = 64;
    p[2] = 32;
    p[3] = 127;
    p[4] = 16;
    p[5] = 64;
    p[6] = 128;
    p[7] = 1;
    p[8] = 100;
    p[9] = 2;     // distortion: clip
    p[11] = 64;   // clip level
    p[13] = 96;   // chorus wet 0.5
    p[15] = 10;   // chorus delay left 80
    p[20] = 2;    // compressor RMS
    p[21] = 1;    // independent
    p[23] = 1;    // lookahead 44
    strip.set(p);
    const ChannelState& c = *strip.state;
    // p[0] is about 125.02, so v is 0.6 * 125.02 / 128, about 0.586. The literal in the next check
    // guards against the same mistake being made in both formulas.
    const float v = 0.6f * p[0] / 128.0f;
    EXPECT_NEAR(c.volume, 0.586, 1e-3);
    EXPECT_FLOAT_EQ(c.volume, v);
    EXPECT_FLOAT_EQ(c.aux_a_receive, 0.5f);
    EXPECT_FLOAT_EQ(c.aux_b_receive, 0.25f);
    // Aux sends carry the factor 0.6 but not the channel volume. The reverb and delay sends below
    // are multiplied by v, so they follow the volume: 64 gives v * 0.3 and 128 gives v * 0.6.
    EXPECT_FLOAT_EQ(c.aux_a_send, 0.6f * 127 / 128);
    EXPECT_FLOAT_EQ(c.aux_b_send, 0.6f * 16 / 128);
    EXPECT_FLOAT_EQ(c.reverb_send, v * 0.3f);
    EXPECT_FLOAT_EQ(c.delay_send, v * 0.6f);
    EXPECT_EQ(c.effect_order, 1);
    // The field keeps the integer setting itself, not just 0 or 1.
    EXPECT_EQ(c.bass_boost.enabled, 100);
    EXPECT_EQ(c.distortion.mode, 2);
    EXPECT_FLOAT_EQ(c.distortion.output_gain, 0.5f);
    EXPECT_EQ(c.chorus.wet, 0.5f);
    EXPECT_EQ(c.chorus.delay_left, 80);
    EXPECT_EQ(c.compressor.mode_index, 3);
    EXPECT_EQ(c.compressor.lookahead, 44);
}

TEST(ChannelStrip, SendsReceivesAndVolume) {
    Strip strip;
    std::vector<float> p = neutral_params();
    p[0] = 100;
    p[1] = 64;   // aux A receive 0.5
    p[2] = 0;    // aux B receive off
    p[3] = 32;   // aux A send
    p[4] = 64;   // aux B send
    p[5] = 128;  // reverb send
    p[6] = 0;    // delay send off
    strip.set(p);
    Buses buses;
    const std::vector<float> voices = noise(2 * Buses::n, 0.5f, 21), aux_a_in = noise(2 * Buses::n, 0.5f, 22),
                             aux_b_in = noise(2 * Buses::n, 0.5f, 23);
    buses.aux_a = aux_a_in;
    buses.aux_b = aux_b_in;
    // A non-zero start value makes an overwrite visible: with the send at 0 the bus must keep
    // 0.125.
    buses.delay.assign(Buses::n, 0.125f);
    std::vector<float> buffer = voices;
    channel_strip_process(*strip.state, rates_at(44100), buffer.data(), buses.view(), buses.level_left,
                          buses.level_right, Buses::n);

    // Expected: aux A received, then both DC blockers (the other blocks are neutral).
    std::vector<float> expected = voices;
    const float receive = 0.5f;
    // Aux B is missing from the sum because its receive is 0, although its bus carries noise.
    for (uint32_t i = 0; i < 2 * Buses::n; ++i) expected[i] += aux_a_in[i] * receive;
    StereoDcBlocker first{}, second{};
    const float pole = rates_at(44100).dc_pole;
    stereo_dc_blocker_process(first, pole, expected.data(), Buses::n);
    stereo_dc_blocker_process(second, pole, expected.data(), Buses::n);
    // The buffer ends up holding the signal after the effects but before the volume, which is
    // applied only on the way to the buses.
    ASSERT_EQ(buffer, expected);

    const ChannelState& c = *strip.state;
    for (uint32_t i = 0; i < Buses::n; ++i) {
        const float l = expected[2 * i], r = expected[2 * i + 1];
        // The mono send is the plain sum of both sides, not their average. With p[0] = 100 and
        // p[5] = 128 the factor is 0.46875 * 0.6 = 0.28125.
        ASSERT_EQ(buses.reverb[i], (l + r) * c.reverb_send) << i;
        ASSERT_EQ(buses.delay[i], 0.125f) << i;  // send 0: untouched
        for (int s = 0; s < 2; ++s) {
            const float x = expected[2 * i + s];
            // The send is added to what the bus already held. The strip must have read its receive
            // before this, or it would pick up its own output.
            ASSERT_EQ(buses.aux_a[2 * i + s], aux_a_in[2 * i + s] + x * c.aux_a_send) << i;
            ASSERT_EQ(buses.aux_b[2 * i + s], aux_b_in[2 * i + s] + x * c.aux_b_send) << i;
            ASSERT_EQ(buses.main_mix[2 * i + s], x * c.volume) << i;
        }
    }
}

TEST(ChannelStrip, BlocksRunInTheirOrderForEachEffectOrder) {
    // Order 0 runs the distortion before the chorus; 1 and 3 both run the chorus first.
    for (float order : {0.0f, 1.0f, 3.0f}) {
        std::vector<float> p = neutral_params();
        p[0] = 128;
        p[7] = order;
        p[8] = 90;                                         // bass boost
        p[9] = 1, p[10] = 60, p[11] = 100, p[12] = 80;     // overdrive with bias
        p[13] = 100, p[14] = 90, p[15] = 20, p[16] = 30;   // chorus with feedback
        p[17] = 80, p[18] = 40, p[19] = 90;
        p[20] = 1, p[21] = 1, p[22] = 1, p[24] = 90, p[25] = 100, p[26] = 10, p[27] = 30;  // peak compressor
        p[28] = 64;
        // Both strips get equal settings but keep separate states: one runs as a whole, the other
        // is driven block by block.
        Strip strip, reference;
        strip.set(p);
        reference.set(p);
        Buses buses;
        const std::vector<float> voices = noise(2 * Buses::n, 0.8f, 31);
        std::vector<float> buffer = voices;
        // The same input is repeated for three frames and only the last output is compared. It
        // still depends on the earlier frames through the filter, compressor and chorus states;
        // the left chorus delay of 20 * 8 = 160 samples is longer than one frame.
        for (int frame = 0; frame < 3; ++frame) {
            buffer = voices;
            channel_strip_process(*strip.state, rates_at(44100), buffer.data(), buses.view(), buses.level_left,
                                  buses.level_right, Buses::n);
        }
        ChannelState& r = *reference.state;
        const float pole = rates_at(44100).dc_pole;
        std::vector<float> expected;
        for (int frame = 0; frame < 3; ++frame) {
            expected = voices;
            float* b = expected.data();
            stereo_dc_blocker_process(r.first_dc_blocker, pole, b, Buses::n);
            compressor_process(r.compressor, b, Buses::n, buses.level_left, buses.level_right);
            bass_boost_process(r.bass_boost, b, Buses::n);
            // The second DC blocker directly follows the distortion in either order, so with the
            // chorus last it runs before the chorus.
            if (order == 0.0f) {
                distortion_process_stereo(r.distortion, b, Buses::n);
                stereo_dc_blocker_process(r.second_dc_blocker, pole, b, Buses::n);
                mod_delay_process_stereo(r.chorus, b, Buses::n);
            } else {
                mod_delay_process_stereo(r.chorus, b, Buses::n);
                distortion_process_stereo(r.distortion, b, Buses::n);
                stereo_dc_blocker_process(r.second_dc_blocker, pole, b, Buses::n);
            }
        }
        EXPECT_EQ(buffer, expected) << "effect order " << order;
    }
}

}  // namespace
