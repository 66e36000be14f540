// Golden-output regression: small patches and event strings rendered to float output and compared with
// stored references in golden/. The references were rendered by this implementation once its block
// tests passed and the effect and speech blocks were integrated; they guard against unintended changes,
// they do not prove correctness. Regenerate with DRIFTWANE_UPDATE_GOLDEN=1 after a deliberate change.
// With DRIFTWANE_SYNTH_WAV_DIR set, every scene is also written there as a WAV file for listening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "synth/lane_width.h"
#include "synth_test_support.h"

using namespace synth_test;

namespace {

// The position counts stereo frames from the start of the scene. A scene lists its events in
// ascending order, since the renderer takes the distance from one to the next as a length.
struct TimedEvents {
    int32_t sample;
    std::vector<uint8_t> bytes;  // without the terminator
};

// The length is in frames at the scene's rate and must not lie before the last event. speech_text
// stands last with a default, so that scenes without speech can leave it out.
struct Scene {
    const char* name;
    int32_t rate;
    std::vector<std::vector<uint8_t>> patches;
    std::vector<uint8_t> globals;
    std::vector<TimedEvents> events;
    int32_t length;
    const char* speech_text = nullptr;
};

// lane_width: the voices' lanes per vector; strip_lane_width the strips' (0: one strip at a time); by
// default each chosen per frame as a new instance does.
std::vector<float> render_scene(const Scene& scene, uint32_t lane_width = lane_width_automatic,
                                uint32_t strip_lane_width = lane_width_automatic) {
    Instance synth(scene.patches, scene.rate, scene.globals);
    // Set before the first frame is rendered, so that one choice of widths holds for the whole
    // scene.
    synth.state->lane_width = lane_width;
    synth.state->strip_lane_width = strip_lane_width;
    // Only the first of the 64 entries is filled; the others are null.
    const char* texts[64] = {scene.speech_text};
    if (scene.speech_text) speech_set_texts(synth.state.get(), texts);
    std::vector<float> out(2 * static_cast<size_t>(scene.length));
    int32_t at = 0;
    for (const TimedEvents& e : scene.events) {
        // Renders up to the event and only then delivers it. The lead scene renders 0, 6000, 2000,
        // 1000 and 6000 frames before its five events, then 7050 after the last, 22050 in all. The
        // offset is doubled because left and right alternate in the buffer.
        synth_render(synth.state.get(), out.data() + 2 * at, e.sample - at, nullptr, 0);
        at = e.sample;
        // The scene is const and its events carry no terminator, so the 0xFD that ends an event
        // string goes onto a copy.
        std::vector<uint8_t> bytes = e.bytes;
        bytes.push_back(0xFD);
        synth_process_events(synth.state.get(), bytes.data());
    }
    synth_render(synth.state.get(), out.data() + 2 * at, scene.length - at, nullptr, 0);
    return out;
}

void write_floats(const std::string& path, const std::vector<float>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this helper only, which is why it returns void; the caller
    // goes on with the failure recorded.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(data.data(), sizeof(float), data.size(), f);
    std::fclose(f);
}

bool read_floats(const std::string& path, std::vector<float>& data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // The file is bare floats without a header, so its length alone gives their number. An empty
    // file reads successfully as no values, and the caller's length check then catches it.
    data.resize(static_cast<size_t>(size) / sizeof(float));
    const size_t read = std::fread(data.data(), sizeof(float), data.size(), f);
    std::fclose(f);
    return read == data.size();
}

// 16-bit stereo PCM, only for listening to a scene or plotting it.
void write_wav(const std::string& path, const std::vector<float>& data, int32_t rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A WAV file that cannot be opened is passed over without a failure, since no check depends on
    // it. The directory must already exist, as opening a file does not create one.
    if (!f) return;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    // Two bytes for each float: 22050 stereo frames are 44100 values and 88200 bytes. The size
    // after "RIFF" adds the 36 header bytes that follow that field, giving 88236.
    const uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<uint32_t>(rate));
    // Bytes per second: a frame is two channels of two bytes, so 44100 frames take 176400.
    u32(static_cast<uint32_t>(rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (float x : data) {
        // The float output may exceed full scale, and without the clamp the 16-bit conversion
        // would wrap a loud peak to the opposite sign. fmin returns its other argument for a NaN,
        // so a NaN is written as 32767.
        const float c = std::fmax(-1.0f, std::fmin(1.0f, x));
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f))));
    }
    std::fclose(f);
}

std::vector<uint8_t> lead_patch() {
    std::vector<uint8_t> p = plain_patch();
    p[vp_osc1_color] = 10;
    p[vp_osc2_mode] = 2;
    p[vp_osc2_mode + 3] = 72;  // a detuned pulse
    p[vp_osc2_mode + 4] = 40;
    p[vp_osc2_mode + 5] = 90;
    p[vp_osc3_mode] = 3;
    // Transposition is centred on 64 and counts semitones: 52 - 64 = -12. The bell's modulator at
    // 88 is likewise +24.
    p[vp_osc3_mode + 2] = 52;  // a sine an octave down
    p[vp_osc3_mode + 5] = 70;
    p[vp_filter1_mode] = 6;
    p[vp_filter1_cutoff] = 50;
    p[vp_filter1_resonance] = 70;
    p[vp_filter2_mode] = 3;
    p[vp_filter2_mode + 1] = 20;
    p[vp_filter_routing] = 1;
    p[vp_distortion_mode] = 1;
    p[vp_distortion_drive] = 40;
    p[vp_distortion_x] = 90;
    p[vp_env1_attack] = 20;
    p[vp_env1_decay] = 70;
    p[vp_env1_sustain] = 90;
    p[vp_env1_release] = 80;
    p[vp_env2_attack] = 10;
    p[vp_env2_attack + 1] = 60;
    p[vp_env2_attack + 2] = 20;
    p[vp_lfo1_mode] = 3;
    p[vp_lfo1_rate] = 100;
    p[vp_lfo1_amplify] = 8;
    p[vp_lfo1_polarity] = 2;
    add_route(p, 9, 110, vp_filter1_cutoff);    // envelope 2 opens the ladder
    add_route(p, 10, 80, vp_osc2_mode + 3);     // vibrato on the pulse
    add_route(p, 0, 82, vp_env1_amplify);       // velocity onto envelope 1's amplify
    uint8_t* c = p.data() + patch_channel_params_offset;
    // The base is zero because the route from controller 7 at the end supplies the volume. That
    // controller starts at 127, so the scene sounds before its first controller event, and the
    // event at frame 6000 then changes the level.
    c[cp_volume] = 0;
    c[cp_chorus_amount] = 88;
    c[cp_chorus_feedback] = 80;
    c[cp_chorus_delay_left] = 30;
    c[cp_chorus_delay_right] = 45;
    c[cp_chorus_rate] = 70;
    c[cp_chorus_depth] = 30;
    c[cp_chorus_phase] = 96;
    c[cp_reverb_send] = 90;
    c[cp_delay_send] = 50;
    c[cp_compressor_mode] = 1;
    c[cp_compressor_threshold] = 96;
    c[cp_compressor_ratio] = 80;
    c[cp_compressor_attack] = 20;
    c[cp_compressor_release] = 60;
    // The lead scene starts seven notes at frame 9000, one more than this allows, so at least one
    // voice is stolen.
    p[patch_polyphony_offset] = 6;
    add_route(p, 7, 127, mod_destination_channel_base + cp_volume);  // controller 7 sets the volume
    return p;
}

std::vector<uint8_t> percussion_patch() {
    std::vector<uint8_t> p = plain_patch();
    p[vp_osc1_mode] = 4;  // noise
    p[vp_osc1_color] = 60;
    p[vp_osc1_transpose] = 90;
    p[vp_osc2_mode] = 3;
    p[vp_osc2_mode + 2] = 40;
    p[vp_osc2_mode + 5] = 110;
    p[vp_filter1_mode] = 2;
    p[vp_filter1_cutoff] = 100;
    p[vp_filter1_resonance] = 80;
    p[vp_filter2_mode] = 4;
    p[vp_filter2_mode + 1] = 60;
    p[vp_filter_routing] = 2;
    p[vp_filter_balance] = 40;
    p[vp_distortion_mode] = 3;
    p[vp_distortion_drive] = 36;
    p[vp_distortion_x] = 2;
    p[vp_env1_attack] = 0;
    p[vp_env1_decay] = 40;
    p[vp_env1_sustain] = 0;
    p[vp_env1_release] = 30;
    p[vp_env2_attack + 1] = 30;
    p[vp_key_sync_mode] = 2;
    add_route(p, 9, 127, vp_osc2_mode + 2);  // pitch drop from envelope 2
    uint8_t* c = p.data() + patch_channel_params_offset;
    c[cp_bass_boost] = 100;
    c[cp_distortion_mode] = 4;
    c[cp_distortion_x] = 110;
    c[cp_reverb_send] = 40;
    // Mode 2 with stereo, lookahead and auto gain, where lead_patch uses mode 1 and leaves those
    // three as the plain patch has them.
    c[cp_compressor_mode] = 2;
    c[cp_compressor_stereo] = 1;
    c[cp_compressor_threshold] = 90;
    c[cp_compressor_ratio] = 120;
    c[cp_compressor_lookahead] = 3;
    c[cp_compressor_auto_gain] = 1;
    p[patch_polyphony_offset] = 3;
    return p;
}

std::vector<uint8_t> bell_patch() {
    std::vector<uint8_t> p = plain_patch();
    p[vp_osc1_mode] = 3;
    p[vp_osc1_transpose] = 88;  // modulator two octaves up
    p[vp_osc1_volume] = 60;
    p[vp_osc2_mode] = 5;        // FM sine on it
    p[vp_osc2_mode + 5] = 100;
    p[vp_filter1_mode] = 5;
    p[vp_filter1_cutoff] = 110;
    p[vp_env1_decay] = 90;
    p[vp_env1_sustain] = 30;
    p[vp_env1_sustain_time] = 50;
    p[vp_lfo2_mode] = 1;
    p[vp_lfo2_mode + 1] = 1;    // key sync
    p[vp_lfo2_mode + 3] = 110;
    p[vp_lfo2_mode + 6] = 40;
    add_route(p, 11, 100, vp_osc1_volume);
    add_route(p, 12, 80, vp_pan);  // higher keys further right
    uint8_t* c = p.data() + patch_channel_params_offset;
    c[cp_delay_send] = 100;
    // Feeds the aux A bus that ring_patch reads as its first oscillator; the two patches belong
    // together in a scene.
    c[cp_aux_a_send] = 120;
    return p;
}

std::vector<uint8_t> ring_patch() {
    std::vector<uint8_t> p = plain_patch();
    // This oscillator depends on another channel, so the patch needs a sender such as bell_patch
    // playing in the same instance.
    p[vp_osc1_mode] = 6;  // aux A: what the bell channel sends
    p[vp_osc2_mode] = 1;
    p[vp_osc2_mode + 1] = 1;  // ring-modulated by a triangle
    p[vp_osc2_mode + 4] = 64;
    p[vp_filter1_mode] = 7;
    p[vp_filter1_cutoff] = 40;
    p[vp_filter1_resonance] = 40;
    uint8_t* c = p.data() + patch_channel_params_offset;
    c[cp_distortion_mode] = 8;  // filter mode 4: notch per side
    c[cp_distortion_x] = 70;
    c[cp_distortion_y] = 30;
    c[cp_effect_order] = 1;
    c[cp_chorus_amount] = 30;  // negative wet
    c[cp_chorus_delay_left] = 20;
    c[cp_chorus_delay_right] = 20;
    return p;
}

std::vector<uint8_t> speech_voice_patch() {
    std::vector<uint8_t> p = plain_patch();
    p[vp_osc1_color] = 0;
    p[vp_env1_release] = 70;
    return p;
}

// Gives the sends of the channel patches a reverb and a delay to reach, and runs a second
// compressor over the result. The left and right delays differ, so exchanged sides would show in
// the output.
std::vector<uint8_t> busy_globals() {
    std::vector<uint8_t> g = neutral_globals();
    g[gp_reverb_time] = 30;
    g[gp_reverb_damping] = 50;
    g[gp_reverb_low_cut] = 20;
    g[gp_reverb_volume] = 100;
    g[gp_delay_amount] = 84;
    g[gp_delay_feedback] = 84;
    g[gp_delay_left] = 9;
    g[gp_delay_right] = 12;
    g[gp_delay_rate] = 40;
    g[gp_delay_depth] = 10;
    g[gp_low_cut] = 3;
    g[gp_high_cut] = 110;
    g[gp_compressor_mode] = 2;
    g[gp_compressor_stereo] = 1;
    g[gp_compressor_auto_gain] = 1;
    g[gp_compressor_lookahead] = 5;
    g[gp_compressor_threshold] = 115;
    g[gp_compressor_ratio] = 100;
    g[gp_compressor_attack] = 30;
    g[gp_compressor_release] = 70;
    return g;
}

// Both tests run this list. A scene's name is also the file name of its reference, so renaming a
// scene, or changing a patch, event or length, calls for new references.
std::vector<Scene> scenes() {
    std::vector<Scene> list;
    list.push_back({"lead_chords", 44100, {lead_patch()}, busy_globals(),
                    {{0, {0x90, 48, 100, 55, 90, 60, 80, 64, 70}},
                     {6000, {0xB0, 7, 90}},
                     {8000, {0x80, 48, 0, 55, 0, 60, 0, 64, 0}},
                     {9000, {0x90, 50, 120, 57, 100, 62, 100, 65, 90, 69, 80, 72, 127, 74, 60}},
                     {15000, {0xB0, 123, 0}}},
                    22050});
    // Program numbers index the patch list: 0xC1, 1 puts the bell on channel 1, while channel 0
    // stays on program 0, the percussion. In the last event 0x91 is needed again, because the
    // controller message before it has replaced the running status.
    list.push_back({"percussion_bell", 44100, {percussion_patch(), bell_patch()}, busy_globals(),
                    {{0, {0xC1, 1, 0x90, 36, 127, 0x91, 72, 100}},
                     {3000, {0x90, 38, 90, 36, 0}},
                     {5500, {0x90, 36, 110, 40, 80, 0x91, 79, 90, 84, 70}},
                     {8000, {0x90, 36, 127, 38, 127, 0x81, 72, 0, 79, 0}},
                     {11000, {0xB1, 120, 0, 0x91, 67, 100}}},
                    17640});
    // Channel 0 plays the bell into aux A and channel 2 plays the ring patch that reads it. From
    // frame 9000 channel 0 has the ring patch as well, so its last note is no longer a bell.
    list.push_back({"aux_ring_48k", 48000, {bell_patch(), ring_patch()}, busy_globals(),
                    {{0, {0xC2, 1, 0x90, 60, 100, 0x92, 45, 100}},
                     {4000, {0x90, 67, 100, 0x92, 52, 80}},
                     {9000, {0xB2, 7, 40, 0xC0, 1}},  // channel 0 changes program: its voices stop at once
                     {10000, {0x90, 64, 100}}},
                    19200});
    // Status 0x9F addresses the sixteenth channel, whose notes also drive the speech synthesizer.
    // The note off at 12000 and the new note at 13000 cover a release and a second start within
    // one text.
    list.push_back({"speech", 44100, {speech_voice_patch()}, neutral_globals(),
                    {{0, {0x9F, 57, 100}}, {12000, {0x8F, 57, 0}}, {13000, {0x9F, 62, 100}}},
                    22050, "hehlow"});
    return list;
}

}  // namespace

TEST(Golden, ScenesMatchStoredReferences) {
    // Being set is what counts: an empty value or "0" also turns updating on.
    const bool update = std::getenv("DRIFTWANE_UPDATE_GOLDEN") != nullptr;
    const char* wav_dir = std::getenv("DRIFTWANE_SYNTH_WAV_DIR");
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const std::vector<float> actual = render_scene(scene);
        const std::string path = std::string(SYNTH_GOLDEN_DIR) + "/" + scene.name + ".f32";
        // Comes before the update and the comparison, so a scene can be heard whether it matches,
        // fails or has no reference yet.
        if (wav_dir) write_wav(std::string(wav_dir) + "/" + scene.name + ".wav", actual, scene.rate);
        if (update) {
            write_floats(path, actual);
            // Updating skips every check below, the one for silence included, so only a normal run
            // afterwards tests the new references.
            continue;
        }
        std::vector<float> expected;
        // Ends the whole test, so the scenes after a missing reference are not compared.
        ASSERT_TRUE(read_floats(path, expected)) << "missing reference " << path;
        // Keeps the loop from reading past the shorter buffer. With unequal lengths nothing is
        // summed, so the energy check below fails as well.
        bool ok = expected.size() == actual.size();
        EXPECT_EQ(expected.size(), actual.size()) << "length mismatch";
        size_t bad = 0;
        float worst = 0.0f;
        double energy = 0;
        for (size_t i = 0; ok && i < actual.size(); ++i) {
            energy += double(actual[i]) * actual[i];
            const float diff = std::fabs(actual[i] - expected[i]);
            // Written as a negated comparison because a NaN difference fails every comparison:
            // "diff > 1e-4f" would let a NaN in the reference pass.
            if (!std::isfinite(actual[i]) || !(diff <= 1e-4f)) {
                // Only the first bad value is reported by itself, the rest are counted. Index 4001
                // is reported as sample 2000 right.
                if (bad++ == 0) ADD_FAILURE() << "sample " << i / 2 << (i % 2 ? " right" : " left") << ": " << actual[i]
                                               << " instead of " << expected[i];
                // Once a difference is not finite, worst becomes infinity and fmax keeps it there.
                worst = std::isfinite(diff) ? std::fmax(worst, diff) : INFINITY;
            }
        }
        EXPECT_EQ(bad, 0u) << "values off by more than 1e-4 (worst " << worst << ")";
        // The sum of squares over both channels. For a scene of 22050 frames, 1.0 means an RMS
        // level of about 0.005.
        EXPECT_GT(energy, 1.0) << "a scene that renders silence guards nothing";
        // The actual output goes next to the test binary's working directory (the build tree), not among the
        // references.
        if (!ok || bad) {
            const std::string saved = std::string(scene.name) + ".actual.f32";
            write_floats(saved, actual);
            ADD_FAILURE() << "actual output saved as " << saved;
        }
    }
}

TEST(Golden, EveryLaneWidthRendersEverySceneToTheSameBits) {
    // The references allow for other compilers' rounding of the set-up; on one build every width must
    // agree to the bit with the plainest way through (four lanes, one strip at a time).
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        // Four lanes and strips one at a time is the baseline that the other widths are held to;
        // no stored file is involved.
        const std::vector<float> plain = render_scene(scene, 4, 0);
        for (uint32_t width : lane_widths) {
            // Widths this machine cannot run are left out, so how much is covered depends on where
            // the test runs.
            if (!lane_width_supported(width)) continue;
            const std::vector<float> wide = render_scene(scene, width, width);
            // Must hold before the loop below, which bounds its index by wide alone and reads
            // plain at the same place.
            ASSERT_EQ(wide.size(), plain.size());
            size_t first_difference = 0;
            // Compares bytes instead of values: 0.0 and -0.0 count as different, and NaNs with the
            // same bits as equal. The index reaches the full size only if no value differs.
            while (first_difference < wide.size() &&
                   std::memcmp(&wide[first_difference], &plain[first_difference], sizeof(float)) == 0)
                ++first_difference;
            EXPECT_EQ(first_difference, wide.size()) << "width " << width << " differs from sample "
                                                     << first_difference / 2;
        }
    }
}
