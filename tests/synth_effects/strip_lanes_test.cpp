// Channel strips side by side: the strip lanes against channel_strip_effects one strip at a time.
#include "synth/strip_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "effects_support.h"
#include "synth/meter.h"
#include "synth/params.h"
#include "synth/voice_lanes.h"

using namespace effects_test;

namespace {

// Runs the lane code and the one-at-a-time code over equal inputs and demands equal floats, with
// no tolerance. The effects are checked on two sets of strips built alike, each carrying its own
// state and delay lines from block to block, and the meters on single calls that start from equal
// values. Widths come from lane_widths, and one that lane_width_supported turns down is skipped.
constexpr uint32_t strips = 13;  // more than one group at either width, the last one partly filled

// Every strip different: both effect orders, compressor off / peak / RMS, linked and independent,
// with and without lookahead, bass boost on and off, each distortion mode, chorus bypassed and on.
std::vector<float> strip_params(uint32_t s) {
    // Settings not listed below stay 0. As an example, strip 7 gets effect order 1, compressor
    // mode 1 with stereo (7 / 3) % 2 = 0, distortion mode 1, bass boost 20 + 63 = 83 and lookahead
    // 0.7.
    std::vector<float> p(channel_param_count, 0.0f);
    p[cp_volume] = 100;
    p[cp_effect_order] = static_cast<float>(s % 2);
    p[cp_bass_boost] = s % 3 == 0 ? 0.0f : 20.0f + 9.0f * s;
    p[cp_distortion_mode] = static_cast<float>(s % 6);
    p[cp_distortion_drive] = 30.0f + 5.0f * s;
    p[cp_distortion_x] = 90;
    p[cp_distortion_y] = 64;
    p[cp_chorus_amount] = s % 4 == 1 ? 64.0f : 80.0f + 3.0f * s;
    p[cp_chorus_feedback] = 70;
    p[cp_chorus_delay_left] = 30;
    p[cp_chorus_delay_right] = 45;
    p[cp_chorus_rate] = 60;
    p[cp_chorus_depth] = 20;
    p[cp_chorus_phase] = 90;
    p[cp_compressor_mode] = static_cast<float>(s % 3);
    // Dividing by 3 first changes the stereo setting only after a full round of the three
    // compressor modes, so strips 0 to 5 already cover all six pairs.
    p[cp_compressor_stereo] = static_cast<float>((s / 3) % 2);
    p[cp_compressor_auto_gain] = static_cast<float>(s % 2);
    p[cp_compressor_lookahead] = s % 5 == 0 ? 0.0f : 0.1f * s;
    p[cp_compressor_threshold] = 70.0f + 3.0f * s;
    p[cp_compressor_ratio] = 40.0f + 6.0f * s;
    p[cp_compressor_attack] = 10.0f + s;
    p[cp_compressor_release] = 50.0f + 2.0f * s;
    p[cp_compressor_output_gain] = 64;
    return p;
}

// Owns what one run changes. The states are held by pointer, so their addresses stay put while the
// vector grows.
struct StripSet {
    std::vector<std::unique_ptr<ChannelState>> states;
    std::vector<std::vector<float>> lines;
    StripSet() {
        const RateConstants rates = rates_at(44100);
        for (uint32_t s = 0; s < strips; ++s) {
            states.push_back(std::make_unique<ChannelState>());
            lines.emplace_back(2 * 2048, 0.0f);
            ChannelState& c = *states.back();
            // The left delay line is the first 2048 floats and the right one the second; 2047 is
            // the last index of either. Growing the outer vector moves the inner vectors but keeps
            // their buffers, so pointers attached earlier stay valid.
            mod_delay_attach(c.chorus, lines.back().data(), lines.back().data() + 2048, 2047);
            channel_strip_reset(c);
            bass_boost_reset(c.bass_boost);
            const std::vector<float> p = strip_params(s);
            channel_strip_set_parameters(c, p.data(), rates);
        }
    }
};

TEST(StripLanes, MatchOneStripAtATimeBitForBit) {
    const RateConstants rates = rates_at(44100);
    for (uint32_t width : lane_widths) {
        if (!lane_width_supported(width)) continue;
        StripSet plain, lanes;
        std::vector<std::vector<float>> expected(strips), actual(strips);
        for (uint32_t s = 0; s < strips; ++s) {
            // The strips only share the rate; their inputs differ.
            expected[s] = interleave(noise(1000, 1.0f + 0.3f * s, 7 + s), sine(1000, 0.004 * (s + 1), 1.5));
            // Both paths work in place, so each needs its own copy of the input.
            actual[s] = expected[s];
        }
        // Four stretches of max_frame_length floats per strip: the first two go to the
        // single-strip call, the last two to the lane job.
        std::vector<float> levels(4 * strips * max_frame_length);
        uint32_t start = 0;
        // Uneven lengths make state cross block borders at odd places. They add up to 988 pairs,
        // which must stay within the 1000 generated above.
        for (uint32_t n : {1u, 7u, 128u, 280u, 37u, 128u, 127u, 280u}) {
            StripLaneJob jobs[strips];
            for (uint32_t s = 0; s < strips; ++s) {
                float* level = levels.data() + 4 * s * max_frame_length;
                channel_strip_effects(*plain.states[s], rates, expected[s].data() + 2 * start, level, level + max_frame_length, n);
                jobs[s] = {lanes.states[s].get(), actual[s].data() + 2 * start, level + 2 * max_frame_length,
                           level + 3 * max_frame_length};
            }
            strip_lanes(width).strips(jobs, strips, rates, n);
            start += n;
        }
        for (uint32_t s = 0; s < strips; ++s) {
            SCOPED_TRACE(testing::Message() << "width " << width << " strip " << s);
            for (uint32_t i = 0; i < 2 * start; ++i) ASSERT_EQ(actual[s][i], expected[s][i]) << i;
            // Equal samples do not prove equal state: what the last block left behind would only
            // be heard in a next one, so the carried values are compared too.
            const ChannelState& a = *lanes.states[s];
            const ChannelState& e = *plain.states[s];
            for (int side = 0; side < 2; ++side) {
                EXPECT_EQ(a.first_dc_blocker.side[side].y_prev, e.first_dc_blocker.side[side].y_prev);
                EXPECT_EQ(a.second_dc_blocker.side[side].x_prev, e.second_dc_blocker.side[side].x_prev);
                EXPECT_EQ(a.compressor.gain[side], e.compressor.gain[side]);
                EXPECT_EQ(a.compressor.peak[side], e.compressor.peak[side]);
                EXPECT_EQ(a.bass_boost.y2[side], e.bass_boost.y2[side]);
            }
            EXPECT_EQ(a.compressor.delay_index, e.compressor.delay_index);
        }
    }
}

TEST(StripLanes, MetersMatchUpdateMeterInBothModes) {
    for (uint32_t width : lane_widths) {
        if (!lane_width_supported(width)) continue;
        for (uint32_t mode : {0u, 1u}) {
            for (uint32_t n : {1u, 7u, 128u, 139u}) {
                const uint32_t count = 11;
                std::vector<std::vector<float>> pairs(count);
                std::vector<std::array<float, 2>> lane_meters(count), plain_meters(count);
                StripLaneJob jobs[count];
                float* meters[count];
                for (uint32_t j = 0; j < count; ++j) {
                    pairs[j] = interleave(noise(n, 0.2f * (j + 1), j + 1), sine(n, 0.01 * (j + 1), 0.1 * j));
                    // Noise for j = 3 stays within 0.8, so -5 is the largest magnitude there, even
                    // at n = 1. A meter that ignored the sign of its samples' peaks would differ.
                    if (j == 3) pairs[j][0] = -5.0f;  // a negative peak
                    lane_meters[j] = {0.5f * (j % 3), 0.01f * j};
                    // Copied before either meter runs, so that both start from the same earlier
                    // reading.
                    plain_meters[j] = lane_meters[j];
                    // Only the samples are set: the meter call has to manage without a strip state
                    // or level buffers.
                    jobs[j] = {nullptr, pairs[j].data(), nullptr, nullptr};
                    meters[j] = lane_meters[j].data();
                }
                strip_lanes(width).meters(jobs, meters, count, mode, n);
                for (uint32_t j = 0; j < count; ++j) {
                    update_meter(plain_meters[j].data(), mode, pairs[j].data(), n);
                    EXPECT_EQ(lane_meters[j][0], plain_meters[j][0]) << width << " " << mode << " " << n << " " << j;
                    EXPECT_EQ(lane_meters[j][1], plain_meters[j][1]) << width << " " << mode << " " << n << " " << j;
                }
            }
        }
    }
}

}  // namespace
