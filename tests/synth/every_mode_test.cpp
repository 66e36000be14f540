// Runs every oscillator, filter, routing, distortion, compressor and key sync mode with a held note and
// a release, checking that nothing turns into NaN or infinity. Meant for the sanitizer builds too.
#include <gtest/gtest.h>

#include <cmath>

#include "synth_test_support.h"

using namespace synth_test;

namespace {

// Turns on most stages with strong settings, so that each test below only has to change the modes
// it is about, and those modes run together with feedback, modulation and sends.
std::vector<uint8_t> base_patch() {
    std::vector<uint8_t> p = plain_patch();
    p[vp_osc2_mode] = 3;
    p[vp_osc2_mode + 5] = 80;
    p[vp_filter1_mode] = 1;
    p[vp_filter1_cutoff] = 90;
    p[vp_filter1_resonance] = 100;
    p[vp_filter2_mode] = 6;
    p[vp_filter2_mode + 1] = 70;
    p[vp_filter2_mode + 2] = 110;
    p[vp_filter_routing] = 1;
    p[vp_distortion_mode] = 1;
    p[vp_distortion_drive] = 90;
    p[vp_distortion_x] = 110;
    p[vp_lfo1_mode] = 1;
    p[vp_lfo1_rate] = 100;
    p[vp_lfo1_amplify] = 127;
    // Polarity 2 swings to both sides of zero, so modulated parameters are pushed down as well as
    // up.
    p[vp_lfo1_polarity] = 2;
    add_route(p, 10, 127, vp_osc1_color);        // sweep the colour across 0 .. 128
    add_route(p, 10, 127, vp_filter1_cutoff);
    add_route(p, 11, 100, vp_distortion_drive);
    add_route(p, 8, 127, vp_osc2_mode + 2);      // envelope to oscillator 2's transpose
    // Points into the vector's own storage, so it is taken after the routes are added, and the
    // vector must not grow while it is in use.
    uint8_t* c = p.data() + patch_channel_params_offset;
    c[cp_distortion_mode] = 2;
    c[cp_distortion_drive] = 60;
    c[cp_distortion_x] = 127;
    c[cp_chorus_amount] = 100;
    c[cp_chorus_feedback] = 120;
    c[cp_chorus_depth] = 127;
    c[cp_chorus_rate] = 127;
    c[cp_compressor_mode] = 2;
    c[cp_compressor_threshold] = 60;
    c[cp_compressor_ratio] = 127;
    c[cp_bass_boost] = 127;
    c[cp_reverb_send] = 127;
    c[cp_delay_send] = 127;
    c[cp_aux_a_send] = 127;
    return p;
}

std::vector<uint8_t> loud_globals() {
    std::vector<uint8_t> g = neutral_globals();
    g[gp_reverb_time] = 127;
    g[gp_reverb_volume] = 127;
    g[gp_delay_amount] = 127;
    g[gp_delay_feedback] = 0;  // -1.0: every echo inverted and as loud as the last
    g[gp_delay_left] = 1;
    g[gp_delay_right] = 2;
    g[gp_compressor_mode] = 1;
    g[gp_compressor_threshold] = 90;
    g[gp_compressor_ratio] = 127;
    g[gp_compressor_auto_gain] = 1;
    return g;
}

// Plays one patch through a held part and a release part and checks each output sample. The text
// and value only label failures; callers pack their loop counters into the value.
void run_scene(const std::vector<uint8_t>& patch, const char* what, int value, int32_t rate = 44100) {
    std::vector<uint8_t> receiver = patch;
    // The second program is the same patch with its third oscillator reading aux A, which channel
    // 0 feeds through its send, so the path between channels runs too.
    receiver[vp_osc3_mode] = osc_aux_a;
    receiver[vp_osc3_mode + 5] = 127;
    Instance synth({patch, receiver}, rate, loud_globals());
    // Four notes from low to the top key on channel 0, then program 1 and a note on channel 1. The
    // program change has to come before that note, since changing program frees the channel's
    // voices.
    synth.events({0x90, 0x24, 0x7F, 0x30, 0x64, 0x54, 0x40, 0x7F, 0x7F, 0xC1, 0x01, 0x91, 0x3C, 0x64});
    std::vector<float> out = synth.render(128 * 40);
    synth.events({0x80, 0x24, 0, 0x30, 0, 0x54, 0, 0x7F, 0, 0x81, 0x3C, 0});
    const std::vector<float> tail = synth.render(128 * 40);
    // The two parts are joined, so the index in a failure message counts from the start of the
    // held part.
    out.insert(out.end(), tail.begin(), tail.end());
    // A failing ASSERT leaves only this function, so the caller's loops still go on to the
    // remaining scenes.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(std::isfinite(out[i])) << what << " " << value << " at " << i;
    // Catches a bad value that sits in a voice without having reached the output.
    for (const VoiceState& v : synth.state->voices) ASSERT_TRUE(std::isfinite(v.current_volume)) << what << " " << value;
}

}  // namespace

TEST(EveryMode, OscillatorModesAndRing) {
    for (int mode = 0; mode < 8; ++mode)
        for (int ring = 0; ring < 2; ++ring) {
            std::vector<uint8_t> p = base_patch();
            p[vp_osc1_mode] = static_cast<uint8_t>(mode);
            p[vp_osc2_mode + 1] = static_cast<uint8_t>(ring);
            // The third oscillator runs three modes ahead and wraps at 8, so mode 6 pairs with 1.
            // Each mode is therefore tried in both places.
            p[vp_osc3_mode] = static_cast<uint8_t>((mode + 3) & 7);
            p[vp_osc3_mode + 5] = 90;
            run_scene(p, "oscillator", mode * 2 + ring);
        }
}

TEST(EveryMode, FilterModesAndRoutings) {
    for (int mode = 0; mode < 8; ++mode)
        for (int routing = 0; routing < 3; ++routing) {
            std::vector<uint8_t> p = base_patch();
            p[vp_filter1_mode] = static_cast<uint8_t>(mode);
            // Filter 2 goes through the modes in reverse. The two add up to 7, so they are never
            // equal.
            p[vp_filter2_mode] = static_cast<uint8_t>(7 - mode);
            p[vp_filter_routing] = static_cast<uint8_t>(routing);
            p[vp_filter_balance] = static_cast<uint8_t>(routing * 60);
            // Divide the printed value by 3 to recover the modes: 16 means mode 5 with routing 1.
            run_scene(p, "filter", mode * 3 + routing);
            // A frame of 128 samples at 44100 Hz becomes 128 * 96000 / 44100 = 278.6 at this rate,
            // rounded up.
            if (routing == 1) run_scene(p, "filter at 96 kHz", mode, 96000);  // the longest frame, 279
        }
}

TEST(EveryMode, DistortionModesInVoiceAndChannel) {
    for (int mode = 0; mode < 12; ++mode) {
        std::vector<uint8_t> p = base_patch();
        p[vp_distortion_mode] = static_cast<uint8_t>(mode);
        // The channel stage takes the modes in reverse, so each of the 12 runs in both the voice
        // and the channel.
        p[patch_channel_params_offset + cp_distortion_mode] = static_cast<uint8_t>(11 - mode);
        p[patch_channel_params_offset + cp_distortion_y] = 1;
        p[patch_channel_params_offset + cp_effect_order] = static_cast<uint8_t>(mode & 1);
        run_scene(p, "distortion", mode);
    }
}

TEST(EveryMode, CompressorAndKeySyncModes) {
    for (int mode = 0; mode < 3; ++mode)
        for (int stereo = 0; stereo < 2; ++stereo) {
            std::vector<uint8_t> p = base_patch();
            p[patch_channel_params_offset + cp_compressor_mode] = static_cast<uint8_t>(mode);
            p[patch_channel_params_offset + cp_compressor_stereo] = static_cast<uint8_t>(stereo);
            p[patch_channel_params_offset + cp_compressor_lookahead] = 127;
            // The same counter drives the key sync mode, which matters when a new note takes over
            // a sounding voice.
            p[vp_key_sync_mode] = static_cast<uint8_t>(mode);
            // With one or two voices allowed, the four notes on channel 0 force such takeovers in
            // each scene.
            p[patch_polyphony_offset] = static_cast<uint8_t>(1 + stereo);
            p[vp_lfo2_mode] = lfo_sample_hold;
            p[vp_lfo2_mode + 3] = 120;
            p[vp_lfo2_mode + 6] = 100;
            run_scene(p, "compressor", mode * 2 + stereo);
        }
}
