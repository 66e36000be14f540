/*
 * Plays notes through complete synth instances and checks the rendered audio, the meters and the
 * internal state, often by comparing two routes to the same result bit for bit. A test builds
 * patch bytes with the helpers below, hands them to an Instance, feeds it MIDI-style events,
 * renders, and then reads the samples or looks directly into the instance's state. Rendering works
 * in frames (128 samples at 44100 Hz, 140 at 48000) and samples not yet handed out stay in the
 * state, so the moment of an event relative to a frame boundary matters in many of the tests.
 * Equality checks are usually paired with an energy check, so that two silent outputs cannot pass.
 */
#include <gtest/gtest.h>

#include "synth/voice_lanes.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "synth/meter.h"
#include "synth_test_support.h"

using namespace synth_test;

namespace {

// Several blocks at once, all deterministic (no sample-and-hold LFO).
std::vector<uint8_t> busy_patch() {
    std::vector<uint8_t> p = plain_patch();
    p[vp_osc1_color] = 40;
    p[vp_osc2_mode] = 2;
    // Within an oscillator's parameters, offset 3 from the mode byte is the detune, 4 the colour
    // and 5 the volume, so this sets the colour and the next line the detune.
    p[vp_osc2_mode + 4] = 30;
    p[vp_osc2_mode + 3] = 70;
    p[vp_osc3_mode] = 5;  // FM on the sum of the first two
    p[vp_osc3_mode + 5] = 60;
    p[vp_filter1_mode] = 6;
    p[vp_filter1_cutoff] = 80;
    p[vp_filter1_resonance] = 60;
    p[vp_filter2_mode] = 2;
    p[vp_filter2_mode + 1] = 90;
    p[vp_filter_routing] = 2;
    p[vp_distortion_mode] = 1;
    p[vp_distortion_drive] = 48;
    p[vp_distortion_x] = 100;
    p[vp_lfo1_mode] = 3;
    p[vp_lfo1_rate] = 90;
    p[vp_lfo1_amplify] = 40;
    add_route(p, 10, 96, vp_filter1_cutoff);
    // The channel parameters sit in the same byte block as the voice parameters, so c points into
    // p and stays valid only while p is not resized.
    uint8_t* c = p.data() + patch_channel_params_offset;
    c[cp_chorus_amount] = 90;
    c[cp_chorus_delay_left] = 40;
    c[cp_chorus_delay_right] = 50;
    c[cp_chorus_depth] = 20;
    c[cp_chorus_rate] = 60;
    c[cp_reverb_send] = 80;
    c[cp_delay_send] = 60;
    c[cp_compressor_mode] = 1;
    c[cp_compressor_threshold] = 100;
    c[cp_compressor_ratio] = 64;
    return p;
}

std::vector<uint8_t> busy_globals() {
    // Starts from the neutral block and turns on the delay, the reverb and the linked compressor.
    // These carry earlier input into later output, so a sample that goes wrong in one frame tends
    // to show in later frames as well.
    std::vector<uint8_t> g = neutral_globals();
    g[gp_reverb_time] = 40;
    g[gp_reverb_damping] = 60;
    g[gp_reverb_volume] = 100;
    g[gp_delay_amount] = 90;
    g[gp_delay_feedback] = 90;
    g[gp_delay_left] = 10;
    g[gp_delay_right] = 12;
    g[gp_compressor_mode] = 2;
    g[gp_compressor_stereo] = 1;
    g[gp_compressor_threshold] = 110;
    g[gp_compressor_ratio] = 100;
    g[gp_compressor_lookahead] = 2;
    return g;
}

// The range is half open and counts floats, not sample pairs: in interleaved output, sample i sits
// at 2 * i and 2 * i + 1. The sum is kept in double so that thousands of small squares are not
// lost to rounding.
double sum_of_squares(const std::vector<float>& out, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double(out[i]) * out[i];
    return s;
}

}  // namespace

TEST(Render, FrameAccountingAcrossCalls) {
    std::vector<uint8_t> patch = plain_patch();
    patch[vp_lfo1_rate] = 64;  // 2^25 per frame: the LFO phase counts the frames computed
    Instance synth({patch});
    synth.events({0x90, 0x3C, 0x64});
    // A reference into the live state, so each later check sees the current phase without another
    // lookup. The first note of a new instance plays on voice 0.
    const Lfo& lfo = synth.state->voices[0].lfos[0];
    // 1000 samples need 8 frames (1024 samples), which leaves 24 for the next call.
    synth.render(1000);
    EXPECT_EQ(lfo.phase, 8u << 25);
    EXPECT_EQ(synth.state->samples_left, 24u);
    // Exactly the leftover is handed out, so no new frame is computed and the LFO does not move.
    synth.render(24);
    EXPECT_EQ(lfo.phase, 8u << 25);
    EXPECT_EQ(synth.state->samples_left, 0u);
    // With nothing left over, a single sample costs a whole frame: the phase advances once and 127
    // samples remain. The empty call after it must change neither.
    synth.render(1);
    EXPECT_EQ(lfo.phase, 9u << 25);
    synth.render(0);
    EXPECT_EQ(synth.state->samples_left, 127u);
    EXPECT_EQ(synth_frame_length(synth.state.get()), 128u);
}

TEST(Render, PiecesGiveExactlyTheOutputOfOneCall) {
    const int32_t total = 6000;
    const int32_t release_at = 3000;
    Instance whole({busy_patch()}, 44100, busy_globals());
    Instance pieces({busy_patch()}, 44100, busy_globals());
    // 0x43, 0x50 follow without a status byte of their own, so they are a second note-on for
    // channel 0 under running status. 0x91 then starts a note on channel 1.
    for (Instance* s : {&whole, &pieces}) s->events({0x90, 0x3C, 0x64, 0x43, 0x50, 0x91, 0x30, 0x70});

    std::vector<float> expected(2 * total);
    synth_render(whole.state.get(), expected.data(), release_at, nullptr, 0);
    whole.events({0x80, 0x3C, 0x00});
    synth_render(whole.state.get(), expected.data() + 2 * release_at, total - release_at, nullptr, 0);

    std::vector<float> actual(2 * total);
    // The sizes cover one sample, a part of a frame, one short of a frame, a whole frame and
    // several frames. They add up to 1263, not a multiple of 128, so each round starts at another
    // place within a frame.
    const int32_t sizes[] = {1, 7, 127, 128, 1000};
    int32_t at = 0;
    for (int i = 0; at < total; ++i) {
        int32_t n = sizes[i % 5];
        // The piece is cut to end exactly at the release, because the note-off has to reach both
        // instances after the same number of samples. After 2789 samples the next size is 1000,
        // which is cut to 211 to land on 3000.
        if (at < release_at && at + n > release_at) n = release_at - at;
        if (at + n > total) n = total - at;
        // Without a second buffer the output is interleaved pairs, hence the offset of 2 * at
        // floats for at samples.
        synth_render(pieces.state.get(), actual.data() + 2 * at, n, nullptr, 0);
        at += n;
        if (at == release_at) pieces.events({0x80, 0x3C, 0x00});
    }
    // Comparing bytes is stricter than comparing floats: +0 and -0 count as different, and a NaN
    // would match only the same NaN.
    ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(float)));
    EXPECT_GT(sum_of_squares(expected, 0, expected.size()), 1.0);
}

TEST(Render, SecondBufferAndAddFlag) {
    Instance a({busy_patch()}, 44100, busy_globals());
    Instance b({busy_patch()}, 44100, busy_globals());
    for (Instance* s : {&a, &b}) s->events({0x90, 0x3C, 0x64});
    const std::vector<float> interleaved = a.render(700);
    std::vector<float> left(700, 1.0f), right(700, -1.0f);
    // With a second buffer, left and right go to separate arrays. A last argument of 1 adds to
    // what the buffers hold and 0 replaces it. The change at sample 300 falls 44 samples into the
    // third frame, so samples left over from an adding call are handed out by a replacing one.
    synth_render(b.state.get(), left.data(), 300, right.data(), 1);
    synth_render(b.state.get(), left.data() + 300, 400, right.data() + 300, 0);
    for (int i = 0; i < 700; ++i) {
        // The first 300 samples keep the value the buffer was filled with, and the rest must show
        // no trace of it.
        const float base_left = i < 300 ? 1.0f : 0.0f;
        const float base_right = i < 300 ? -1.0f : 0.0f;
        ASSERT_EQ(left[i], base_left + interleaved[2 * i]) << i;
        ASSERT_EQ(right[i], base_right + interleaved[2 * i + 1]) << i;
    }
    std::vector<float> sum(200, 0.5f);
    Instance c({busy_patch()}, 44100, busy_globals());
    c.events({0x90, 0x3C, 0x64});
    // The add flag with a single buffer: 100 samples fill all 200 interleaved floats.
    synth_render(c.state.get(), sum.data(), 100, nullptr, 1);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(sum[i], 0.5f + interleaved[i]) << i;
}

TEST(Render, NoteInMidFrameIsHeardFromTheNextFrame) {
    Instance quiet({plain_patch()});
    Instance noted({plain_patch()});
    const std::vector<float> q = quiet.render(512);
    // This computes the whole first frame and hands out half of it, so the note arrives when
    // samples 64 to 127 are already fixed.
    std::vector<float> n = noted.render(64);
    noted.events({0x90, 0x3C, 0x64});
    const std::vector<float> rest = noted.render(448);
    n.insert(n.end(), rest.begin(), rest.end());
    for (int i = 0; i < 2 * 128; ++i) ASSERT_EQ(n[i], q[i]) << i;
    // Floats 256 to 511 are samples 128 to 255, the second frame, where the note must already
    // sound.
    EXPECT_GT(sum_of_squares(n, 256, 512), 0.1);
}

TEST(Render, InstancesAtDifferentRatesDoNotDisturbEachOther) {
    Instance reference({busy_patch()}, 44100, busy_globals());
    reference.events({0x90, 0x3C, 0x64});
    const std::vector<float> expected = reference.render(3000);

    Instance a({busy_patch()}, 44100, busy_globals());
    a.events({0x90, 0x3C, 0x64});
    std::vector<float> actual;
    for (int i = 0; i < 10; ++i) {
        // The second instance gets another rate and so another frame length. Rate-dependent values
        // shared between instances would change under a, whose 300-sample pieces also end inside a
        // frame and leave samples waiting while b runs.
        Instance b({busy_patch()}, 48000, busy_globals());  // initialised between a's renders
        b.events({0x90, 0x48, 0x64});
        b.render(333);
        EXPECT_EQ(synth_frame_length(b.state.get()), 140u);
        const std::vector<float> part = a.render(300);
        actual.insert(actual.end(), part.begin(), part.end());
    }
    ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(float)));
}

TEST(Render, MetersInBothModes) {
    // Peak: one full-scale sample then silence reads 0.99989998 and decays by it per sample.
    float meter[2] = {0.0f, 0.0f};
    std::vector<float> pairs(2 * 128, 0.0f);
    pairs[0] = 1.0f;
    pairs[1] = -0.5f;
    // The meter array is both input and output: this call handles one pair and the next continues
    // from its result. The -0.5 on the right must read as its absolute value.
    update_meter(meter, 0, pairs.data(), 1);
    EXPECT_EQ(meter[0], 0.99989998f);
    EXPECT_EQ(meter[1], 0.5f * 0.99989998f);
    float expected = 0.99989998f;
    update_meter(meter, 0, pairs.data() + 2, 127);
    // Repeated float multiplication goes through the same roundings as the meter's own decay,
    // which the exact comparison below needs. A power function could differ in the last bits.
    for (int i = 0; i < 127; ++i) expected *= 0.99989998f;
    EXPECT_EQ(meter[0], expected);
    // RMS mode: the mean square of the frame, no root.
    for (int i = 0; i < 128; ++i) pairs[2 * i] = 0.5f, pairs[2 * i + 1] = i < 64 ? 1.0f : 0.0f;
    // The peak reading left in the array, about 0.987, must not leak into the new mode. Left is
    // 0.5 squared, 0.25; right is 1 for 64 of 128 samples, so 0.5.
    update_meter(meter, 1, pairs.data(), 128);
    EXPECT_FLOAT_EQ(meter[0], 0.25f);
    EXPECT_FLOAT_EQ(meter[1], 0.5f);

    // Through the synthesizer: the main meter reads the frame that was handed out.
    Instance synth({busy_patch()}, 44100, busy_globals());
    synth.events({0x90, 0x3C, 0x64});
    // Five whole frames leave no samples over, so the next 128 are exactly one new frame, computed
    // and metered after the mode has changed.
    synth.render(128 * 5);
    synth_set_vu_mode(synth.state.get(), 1);
    const std::vector<float> frame = synth.render(128);
    float left, right;
    synth_get_main_vu(synth.state.get(), &left, &right);
    double l = 0, r = 0;
    for (int i = 0; i < 128; ++i) l += frame[2 * i] * frame[2 * i], r += frame[2 * i + 1] * frame[2 * i + 1];
    // The tolerance has a fixed part for very quiet frames and a relative part for rounding
    // differences between this sum and the meter's.
    EXPECT_NEAR(left, l / 128, 1e-6 + 1e-4 * l / 128);
    EXPECT_NEAR(right, r / 128, 1e-6 + 1e-4 * r / 128);
    float channel_left, channel_right;
    synth_get_channel_vu(synth.state.get(), 0, &channel_left, &channel_right);
    EXPECT_GT(channel_left, 0.0f);
    synth_get_channel_vu(synth.state.get(), 1, &channel_left, &channel_right);  // no voices
    EXPECT_EQ(channel_left, 0.0f);
    EXPECT_EQ(channel_right, 0.0f);
}

TEST(Render, QueriesAndVoiceEnd) {
    std::vector<uint8_t> patch = plain_patch();
    patch[vp_env1_release] = 0;  // ends in one step
    Instance synth({patch, patch, patch});
    // Entries 0 to 15 of the poly array count the voices of each channel and entry 16 is the
    // total, so it needs one more element than the programs array.
    int32_t poly[17], programs[16];
    synth_get_poly(synth.state.get(), poly);
    synth_get_programs(synth.state.get(), programs);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(poly[i], 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(programs[i], 0);

    // Channel 2 switches to program 2 and plays two notes under running status, then channel 5
    // plays one. That gives counts of 2 and 1 and a total of 3.
    synth.events({0xC2, 2, 0x92, 0x3C, 0x64, 0x40, 0x64, 0x95, 0x3C, 0x64});
    synth_get_poly(synth.state.get(), poly);
    synth_get_programs(synth.state.get(), programs);
    EXPECT_EQ(poly[2], 2);
    EXPECT_EQ(poly[5], 1);
    EXPECT_EQ(poly[16], 3);
    EXPECT_EQ(programs[2], 2);
    // Ending on a frame boundary lets the note-offs take effect in the very next frame.
    synth.render(256);
    synth.events({0x82, 0x3C, 0x00, 0x40, 0x00});
    synth.render(128);  // the release step at this frame start ends both voices
    synth_get_poly(synth.state.get(), poly);
    EXPECT_EQ(poly[2], 0);
    // The note on channel 5 was not released and is still counted.
    EXPECT_EQ(poly[16], 1);
    float left, right;
    synth_get_channel_vu(synth.state.get(), 2, &left, &right);
    // A channel whose voices have ended reads exactly 0 and does not fade from its last peak.
    EXPECT_EQ(left, 0.0f);
}

TEST(Render, AuxSendsReachOnlyHigherChannelsInTheSameFrame) {
    std::vector<uint8_t> sender = plain_patch();
    sender[patch_channel_params_offset + cp_aux_a_send] = 127;
    // The sender's own output is silenced while its aux send stays audible, so any energy measured
    // below has travelled over the bus into channel 5.
    sender[patch_channel_params_offset + cp_volume] = 0;
    std::vector<uint8_t> receiver = plain_patch();
    receiver[vp_osc1_mode] = osc_aux_a;
    auto energy = [&](uint8_t send_channel) {
        Instance synth({sender, receiver});
        synth.events({0xC5, 1, 0x95, 0x3C, 0x64});  // channel 5 plays an aux-A oscillator
        synth.events({static_cast<uint8_t>(0x90 | send_channel), 0x3C, 0x64});
        const std::vector<float> out = synth.render(128 * 20);
        return sum_of_squares(out, 0, out.size());
    };
    // Channel 4 comes before 5, so its send is on the bus when 5 reads it. Channel 6 sends too
    // late for that frame, and the near silence over 20 frames shows that the bus is not carried
    // into the next one either.
    EXPECT_GT(energy(4), 1.0);
    EXPECT_LT(energy(6), 1e-6);
}

TEST(Render, StripsSideBySideGiveTheOutputOfOneStripAtATime) {
    // Aux sends and receives across channels in both directions, a voice that reads an aux bus and
    // channels with every effect on: the channel groups must sum the buses exactly as one channel at a
    // time does (strip lane width 0).
    auto busy = [](uint8_t variant) {
        // osc_param_stride steps from one oscillator's parameters to the same ones of the next, so
        // this is the mode of the second oscillator.
        std::vector<uint8_t> p = plain_patch();
        p[vp_osc1_mode + osc_param_stride] = 2;
        uint8_t* c = p.data() + patch_channel_params_offset;
        c[cp_effect_order] = variant % 2;
        c[cp_bass_boost] = static_cast<uint8_t>(30 + 10 * variant);
        c[cp_distortion_mode] = 1;
        c[cp_distortion_x] = 100;
        c[cp_chorus_amount] = 90;
        c[cp_chorus_delay_left] = 20;
        c[cp_compressor_mode] = static_cast<uint8_t>(1 + variant % 2);
        c[cp_compressor_threshold] = 80;
        c[cp_compressor_ratio] = 100;
        c[cp_compressor_attack] = 20;
        c[cp_compressor_release] = 60;
        c[cp_reverb_send] = 50;
        return p;
    };
    std::vector<uint8_t> send_a = busy(0), send_b = busy(1), receive_a = busy(2), reads_b = busy(3), both = busy(4);
    send_a[patch_channel_params_offset + cp_aux_a_send] = 100;
    send_b[patch_channel_params_offset + cp_aux_b_send] = 90;
    receive_a[patch_channel_params_offset + cp_aux_a_receive] = 70;
    reads_b[vp_osc1_mode + 2 * osc_param_stride] = osc_aux_b;
    reads_b[vp_osc1_mode + 2 * osc_param_stride + 5] = 100;
    both[patch_channel_params_offset + cp_aux_b_receive] = 60;
    both[patch_channel_params_offset + cp_aux_a_send] = 80;
    // The order matters because channels 0 to 7 play the programs of the same number. Channel 1
    // sends aux A up to 3, and 4 sends aux B up to 5 and 6, while 6 sends aux A after its receiver
    // 3 has been handled.
    const std::vector<std::vector<uint8_t>> patches = {busy(5), send_a, busy(6), receive_a, send_b, reads_b, both, busy(7)};
    // Width 0 comes first because outputs[0] is the reference for the others. Only widths that
    // this processor supports are added.
    std::vector<uint32_t> widths = {0};
    for (uint32_t w : lane_widths)
        if (lane_width_supported(w)) widths.push_back(w);
    std::vector<std::vector<float>> outputs;
    for (uint32_t width : widths) {
        Instance synth(patches);
        synth.state->strip_lane_width = width;
        synth.state->lane_width = width == 0 ? 4 : width;  // the voices side by side at each width too
        for (uint8_t ch = 0; ch < 10; ++ch) {
            // Channels 0..9 on programs 0..7 (8 and 9 repeat 0 and 1).
            synth.events({static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(ch % 8),
                          static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(40 + 3 * ch), 0x64});
        }
        outputs.push_back(synth.render(128 * 12 + 50));
        // The meter of channel 6 is appended to the samples, so the comparison covers metering as
        // well as audio.
        float left, right;
        synth_get_channel_vu(synth.state.get(), 6, &left, &right);
        outputs.back().push_back(left);
        outputs.back().push_back(right);
    }
    ASSERT_GT(sum_of_squares(outputs[0], 0, outputs[0].size()), 1.0);
    for (size_t w = 1; w < outputs.size(); ++w) {
        SCOPED_TRACE(testing::Message() << "width " << widths[w]);
        for (size_t i = 0; i < outputs[0].size(); ++i) ASSERT_EQ(outputs[w][i], outputs[0][i]) << i;
    }
}

TEST(Render, VoicesSideBySideGiveWhatOneVoiceAtATimeGives) {
    // The same voices twice: once side by side, once through voice_render one at a time, which every
    // voice that reads an aux bus takes. Oscillator 1 reads the silent aux bus A at volume 0 in the
    // second set: it writes +0 into the cleared buffer, so only the path differs. Every filter routing,
    // filter kinds and distortion modes, the filter-mode distortion among them.
    auto patch = [](uint8_t variant, bool through_bus) {
        std::vector<uint8_t> p = plain_patch();
        // The two patch sets differ only in this mode byte, which decides the path the voice
        // takes.
        p[vp_osc1_mode] = through_bus ? osc_aux_a : osc_off;
        p[vp_osc1_mode + 5] = 0;
        p[vp_osc1_mode + osc_param_stride] = static_cast<uint8_t>(variant % 2 ? osc_pulse : osc_triangle_saw);
        p[vp_osc1_mode + osc_param_stride + 5] = 100;
        p[vp_osc1_mode + 2 * osc_param_stride] = static_cast<uint8_t>(variant % 3 ? osc_fm_sine : osc_noise);
        p[vp_osc1_mode + 2 * osc_param_stride + 5] = 90;
        // Over variants 0 to 7 the first filter's mode runs 1 to 7 and then 1 again, while the
        // second's runs 7 down to 1 and then 7. Variant 1 thus pairs modes 2 and 6.
        p[vp_filter1_mode] = static_cast<uint8_t>(1 + variant % 7);
        p[vp_filter1_cutoff] = static_cast<uint8_t>(50 + 9 * variant);
        p[vp_filter1_resonance] = 70;
        p[vp_filter2_mode] = static_cast<uint8_t>(7 - variant % 7);
        p[vp_filter2_mode + 1] = 90;
        p[vp_filter2_mode + 2] = 40;
        p[vp_filter_routing] = static_cast<uint8_t>(variant % 3);
        const uint8_t distortion_modes[] = {1, 2, 3, 4, 5, 7, 10, 0};
        p[vp_distortion_mode] = distortion_modes[variant % 8];
        p[vp_distortion_drive] = 50;
        p[vp_distortion_x] = 80;
        p[vp_distortion_y] = 60;
        return p;
    };
    std::vector<std::vector<uint8_t>> side_by_side, one_at_a_time;
    for (uint8_t v = 0; v < 8; ++v) {
        side_by_side.push_back(patch(v, false));
        one_at_a_time.push_back(patch(v, true));
    }
    std::vector<float> outputs[2];
    for (int pass = 0; pass < 2; ++pass) {
        Instance synth(pass == 0 ? side_by_side : one_at_a_time);
        for (uint8_t ch = 0; ch < 8; ++ch)
            synth.events({static_cast<uint8_t>(0xC0 | ch), ch, static_cast<uint8_t>(0x90 | ch),
                          static_cast<uint8_t>(36 + 5 * ch), 0x64, static_cast<uint8_t>(43 + 5 * ch), 0x50});
        outputs[pass] = synth.render(128 * 20 + 31);
    }
    ASSERT_GT(sum_of_squares(outputs[0], 0, outputs[0].size()), 1.0);
    // Comparing the bit patterns also tells +0 from -0, which a float comparison would accept as
    // equal.
    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(outputs[1][i]), std::bit_cast<uint32_t>(outputs[0][i])) << i;
}

TEST(Render, ChannelSettingsKeptWhileTheirParametersStayGiveWhatSettingThemEveryFrameGives) {
    // Channel parameters moved by controllers and by the last voice's envelope, which settles at its
    // sustain, so most frames keep the settings; one instance sets every strip every frame (its record
    // of the current settings cleared before each frame).
    std::vector<uint8_t> patch = busy_patch();
    uint8_t* c = patch.data() + patch_channel_params_offset;
    c[cp_compressor_mode] = 1;
    c[cp_compressor_threshold] = 90;
    c[cp_chorus_amount] = 90;
    c[cp_chorus_delay_left] = 30;
    c[cp_bass_boost] = 40;
    c[cp_distortion_mode] = 1;
    c[cp_distortion_x] = 100;
    // Controller 1 feeds this route and controller 2 the next, so the events in the loop change
    // channel parameters while notes sound.
    add_route(patch, 1, 127, mod_destination_channel_base + cp_compressor_mode);
    add_route(patch, 2, 90, mod_destination_channel_base + cp_distortion_drive);
    add_route(patch, mod_source_envelope1, 64, mod_destination_channel_base + cp_bass_boost);
    Instance kept({patch}), reset({patch});
    std::vector<float> out_kept, out_reset;
    for (int frame = 0; frame < 60; ++frame) {
        for (Instance* synth : {&kept, &reset}) {
            if (frame == 0) synth->events({0x90, 0x3C, 0x64, 0x43, 0x50});
            if (frame == 20) synth->events({0xB0, 1, 0x7F});  // the compressor's mode changes
            if (frame == 30) synth->events({0xB0, 2, 0x40, 0x80, 0x3C, 0x00});
            // Going back to 0 is a change too: the settings kept since frame 20 must be replaced
            // although the compressor mode returns to an earlier value.
            if (frame == 45) synth->events({0xB0, 1, 0x00});
        }
        // Clearing the record forces the settings to be made again in the next computed frame.
        // This covers each frame only because a render of 128 samples computes exactly one; a
        // longer render would need more clears.
        std::memset(reset.state->channel_parameters_current, 0, sizeof reset.state->channel_parameters_current);
        const std::vector<float> a = kept.render(128), b = reset.render(128);
        out_kept.insert(out_kept.end(), a.begin(), a.end());
        out_reset.insert(out_reset.end(), b.begin(), b.end());
    }
    EXPECT_GT(sum_of_squares(out_kept, 0, out_kept.size()), 1.0);
    ASSERT_EQ(out_kept.size(), out_reset.size());
    for (size_t i = 0; i < out_kept.size(); ++i) ASSERT_EQ(out_kept[i], out_reset[i]) << i;
}

// Sample-and-hold LFO 1 at a fast rate with key sync, moving the pan and the first oscillator's volume.
std::vector<uint8_t> sample_hold_patch() {
    std::vector<uint8_t> p = plain_patch();
    p[vp_lfo1_mode] = lfo_sample_hold;
    p[vp_lfo1_mode + 1] = 1;    // key sync
    p[vp_lfo1_mode + 3] = 120;  // rate
    p[vp_lfo1_mode + 6] = 100;  // amplify
    add_route(p, mod_source_lfo1, 127, vp_pan);
    add_route(p, mod_source_lfo1, 100, vp_osc1_mode + 5);
    return p;
}

TEST(Render, SampleAndHoldSeedsAreTheSameInEveryRunAndVaryFromVoiceToVoice) {
    // Two instances fed the same events, rendered in different pieces, give the same output to the bit.
    auto run = [](std::initializer_list<int32_t> pieces) {
        Instance synth({sample_hold_patch()});
        std::vector<float> out;
        int step = 0;
        for (int32_t piece : pieces) {
            // The events are tied to the piece number and sent before that piece is rendered: the
            // notes at sample 0, all sound off after 4000 samples and a new note after 4500.
            if (step == 0) synth.events({0x90, 0x3C, 0x64, 0x40, 0x64});
            if (step == 2) synth.events({0xB0, 120, 0});  // all sound off: the voices are reseeded now
            if (step == 3) synth.events({0x90, 0x3E, 0x64});
            const std::vector<float> part = synth.render(piece);
            out.insert(out.end(), part.begin(), part.end());
            ++step;
        }
        return out;
    };
    const std::vector<float> first = run({1000, 3000, 500, 4000, 1200});
    const std::vector<float> second = run({1000, 3000, 500, 4000, 1200});
    ASSERT_EQ(first.size(), second.size());
    EXPECT_GT(sum_of_squares(first, 0, first.size()), 1.0);
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));

    // Every voice and LFO starts from its own seed; a reset at another time gives other seeds.
    Instance synth({sample_hold_patch()});
    std::vector<uint32_t> seeds;
    for (const VoiceState& voice : synth.state->voices)
        for (const Lfo& lfo : voice.lfos) seeds.push_back(lfo.seed);
    synth.render(777);
    synth.events({0x90, 0x3C, 0x64, 0xB0, 120, 0});
    // The first argument is the number of samples handed out, 777, not the 896 computed in seven
    // frames. The seed is read before any further rendering, while it is still the fresh one.
    EXPECT_EQ(synth.state->voices[0].lfos[0].seed, lfo_seed(777, 0, 0));
    seeds.push_back(synth.state->voices[0].lfos[0].seed);
    // Sorting puts equal seeds next to each other, so adjacent_find reports any duplicate among
    // the starting seeds and the later one.
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end()) << "two LFOs share a seed";
}

TEST(Render, SuccessiveSampleAndHoldNotesHoldDifferentValues) {
    // With key sync every note draws the next value of its voice's sequence at its first frame; notes on
    // other voices draw from theirs. Polyphony 1 keeps the notes on one voice.
    for (uint8_t polyphony : {1, 4}) {
        std::vector<uint8_t> patch = sample_hold_patch();
        patch[patch_polyphony_offset] = polyphony;
        Instance synth({patch});
        std::vector<float> held;
        for (int note = 0; note < 6; ++note) {
            synth.events({0x90, 0x3C, 0x64});
            synth.render(128 * 2);
            // The voice is looked up through the channel's last voice because with polyphony 4
            // successive notes need not share one. Two frames have been computed, so the note's
            // first draw has taken place.
            held.push_back(synth.state->voices[synth.state->channel_last_voice[0]].lfos[0].output);
            synth.events({0x80, 0x3C, 0x00});
            synth.render(128 * 3);
        }
        if (polyphony == 1) {
            EXPECT_EQ(synth.state->channel_last_voice[0], 0);
        }
        // Checks all 15 pairs of the six held values, not just neighbours.
        for (int a = 0; a < 6; ++a)
            for (int b = a + 1; b < 6; ++b) EXPECT_NE(held[a], held[b]) << int(polyphony) << ": " << a << " " << b;
    }
}

TEST(Render, ChannelParametersFollowControllersAndTheLastVoice) {
    std::vector<uint8_t> patch = plain_patch();
    // With a stored volume of 0, the value read below comes from the route alone.
    patch[patch_channel_params_offset + cp_volume] = 0;
    // Route amounts are centred on 64: 127 scales by (127 - 64) / 64 = 63/64, and the 96 in the
    // next route by 32/64 = 0.5.
    add_route(patch, 7, 127, mod_destination_channel_base + cp_volume);  // as the stored patches do
    add_route(patch, 12, 96, mod_destination_channel_base + cp_reverb_send);  // key of the last voice
    Instance synth({patch});
    synth.render(1);  // every channel is updated at a frame start, with or without voices
    // Controller 7 at 127 after init: V = 0.6 x (127 x 63/64) / 128 = 0.586.
    EXPECT_FLOAT_EQ(synth.state->channel_params[3].values[cp_volume], 127.0f * 63.0f / 64.0f);
    EXPECT_NEAR(synth.state->channels[3].volume, 0.586, 5e-4);
    // No voice allocated yet: voice 0 (note 0) is the source, 2 x (0 - 48) x 0.5 clamps at 0.
    EXPECT_EQ(synth.state->channel_params[3].values[cp_reverb_send], 0.0f);

    synth.events({0x93, 0x3C, 0x64, 0x48, 0x64, 0xB3, 0x07, 0x40});
    synth.render(128);
    // The two notes take voices 0 and 1, so the key source now follows voice 1 with note 72 and
    // gives 2 x 24 x 0.5 = 24.
    EXPECT_EQ(synth.state->channel_last_voice[3], 1);
    EXPECT_FLOAT_EQ(synth.state->channel_params[3].values[cp_reverb_send], 2.0f * (72 - 48) * 0.5f);
    EXPECT_FLOAT_EQ(synth.state->channel_params[3].values[cp_volume], 64.0f * 63.0f / 64.0f);
    // Channel 2 did not receive the controller change and keeps its value of 127.
    EXPECT_FLOAT_EQ(synth.state->channel_params[2].values[cp_volume], 127.0f * 63.0f / 64.0f);
}

// The patch and global blocks are read in place and never written: here they sit in read-only pages,
// where any write would end the test with a fault.
TEST(Render, PatchAndGlobalBlocksAreOnlyRead) {
    std::vector<uint8_t> patch = busy_patch();
    add_route(patch, 0, 100, vp_osc1_color);
    const std::vector<uint8_t> map = make_patch_map({patch, plain_patch()});
    const std::vector<uint8_t> globals = busy_globals();
    // Protection works on whole system pages, and 65536 is a multiple of the usual sizes of 4, 16
    // and 64 KB. Each block gets its own stretch of this length and must fit in it.
    const size_t page = 65536;
    void* memory = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    uint8_t* map_copy = static_cast<uint8_t*>(memory);
    uint8_t* globals_copy = map_copy + page;
    std::memcpy(map_copy, map.data(), map.size());
    std::memcpy(globals_copy, globals.data(), globals.size());
    // The blocks are copied in first and locked afterwards, before the synth sees them, so
    // initialisation is covered as well as event handling and rendering.
    ASSERT_EQ(mprotect(memory, 2 * page, PROT_READ), 0);

    std::unique_ptr<SynthState> state(new SynthState);
    synth_init(state.get(), map_copy, 44100);
    synth_set_globals(state.get(), globals_copy);
    // The list is passed without a length, so it carries its own end marker, 0xFD.
    const uint8_t events[] = {0x90, 60, 100, 0x91, 62, 90, 0xC1, 1, 0x91, 64, 80, 0xB0, 7, 90, 0xFD};
    synth_process_events(state.get(), events);
    std::vector<float> out(2 * 2000);
    synth_render(state.get(), out.data(), 2000, nullptr, 0);
    // Sound proves that the blocks were really used; a silent run would say little about writes.
    EXPECT_GT(sum_of_squares(out, 0, out.size()), 0.1);
    EXPECT_EQ(std::memcmp(map_copy, map.data(), map.size()), 0);
    // The state reads the blocks in place, so it must not render or take events after this point.
    munmap(memory, 2 * page);
}
