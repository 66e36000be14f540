// Synthesizer throughput on a busy scene: 12 channels, 32 voices sounding, every block switched on
// (three oscillators, both filters and the distortion per voice; compressor, bass boost, distortion
// and chorus per channel; reverb, delay, low/high cut and the RMS main compressor). Reports the
// real-time factor at 44,100 Hz (x_realtime) and the cost per voice-sample, at the processor's best lane
// width (busy_scene/0) and at each width forced.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "synth/lane_width.h"
#include "synth/params.h"
#include "synth/synth.h"
#include "synth/synth_state.h"

namespace {

// The constructor, the render loop and the counters share these three; the note counts per channel
// have to add up to voices.
constexpr int32_t sample_rate = 44100;
constexpr int32_t channels = 12;
constexpr int32_t voices = 32;

// Builds one patch image: a zeroed block of fixed parameters up to patch_routes_offset, then three
// bytes per modulation route. The variant, 0 to 11 here, changes the pan (20 to 108) and the third
// oscillator's mode, so the channels are not copies of one another.
std::vector<uint8_t> busy_patch(int variant) {
    std::vector<uint8_t> p(patch_routes_offset, 0);
    p[vp_pan] = static_cast<uint8_t>(20 + 8 * variant);
    p[vp_transpose] = 64;
    // The third oscillator uses mode 3 on even variants and mode 4 on odd ones.
    const uint8_t modes[3] = {1, 2, static_cast<uint8_t>(variant % 2 ? 4 : 3)};
    for (int o = 0; o < 3; ++o) {
        uint8_t* osc = p.data() + vp_osc1_mode + o * osc_param_stride;
        osc[0] = modes[o];
        // The byte is 64 for the first two oscillators and 52 for the third; the next one runs 64,
        // 69, 74.
        osc[2] = static_cast<uint8_t>(64 + (o == 2 ? -12 : 0));
        osc[3] = static_cast<uint8_t>(64 + 5 * o);
        osc[4] = static_cast<uint8_t>(30 + 20 * o);
        osc[5] = 90;
    }
    p[vp_filter1_mode] = 1;
    p[vp_filter1_cutoff] = 90;
    p[vp_filter1_resonance] = 60;
    p[vp_filter2_mode] = 6;
    p[vp_filter2_mode + 1] = 100;
    p[vp_filter2_mode + 2] = 40;
    p[vp_filter_routing] = 1;
    p[vp_filter_balance] = 64;
    p[vp_distortion_mode] = 1;
    p[vp_distortion_drive] = 40;
    p[vp_distortion_x] = 100;
    p[vp_distortion_y] = 64;
    for (int e = 0; e < 2; ++e) {
        uint8_t* env = p.data() + vp_env1_attack + e * envelope_param_stride;
        env[0] = 10;
        env[1] = 60;
        env[2] = 100;
        env[3] = 64;  // sustain holds
        env[4] = 60;
        env[5] = 127;
    }
    p[vp_lfo1_mode] = 3;
    p[vp_lfo1_rate] = 80;
    p[vp_lfo1_amplify] = 20;
    p[vp_lfo2_mode] = 1;
    p[vp_lfo2_mode + 3] = 60;
    p[vp_lfo2_mode + 6] = 30;
    uint8_t* c = p.data() + patch_channel_params_offset;
    c[cp_volume] = 80;
    c[cp_reverb_send] = 60;
    c[cp_delay_send] = 40;
    c[cp_bass_boost] = 60;
    c[cp_distortion_mode] = 2;
    c[cp_distortion_drive] = 36;
    c[cp_distortion_x] = 120;
    c[cp_distortion_y] = 64;
    c[cp_chorus_amount] = 90;
    c[cp_chorus_feedback] = 70;
    c[cp_chorus_delay_left] = 40;
    c[cp_chorus_delay_right] = 50;
    c[cp_chorus_rate] = 60;
    c[cp_chorus_depth] = 30;
    c[cp_chorus_phase] = 90;
    c[cp_compressor_mode] = 1;
    c[cp_compressor_threshold] = 100;
    c[cp_compressor_ratio] = 80;
    c[cp_compressor_attack] = 20;
    c[cp_compressor_release] = 60;
    c[cp_compressor_output_gain] = 64;
    p[patch_polyphony_offset] = 3;
    const uint8_t routes[][3] = {{10, 90, vp_filter1_cutoff}, {11, 80, vp_osc1_color}, {0, 80, vp_env1_amplify}};
    // The count has to equal the number of rows in routes, whose bytes are appended behind the
    // fixed block.
    p[patch_route_count_offset] = 3;
    for (const auto& r : routes) p.insert(p.end(), r, r + 3);
    return p;
}

// Owns a synthesizer that is already playing when the constructor returns. The state is declared
// last and so destroyed first, while the patch and global bytes it was set up from still exist.
struct Scene {
    std::vector<uint8_t> patch_map;
    std::vector<uint8_t> globals;
    std::unique_ptr<SynthState> state{new SynthState};

    Scene() {
        std::vector<std::vector<uint8_t>> patches;
        for (int i = 0; i < channels; ++i) patches.push_back(busy_patch(i));
        // The map starts with a table of 4-byte offsets, 48 bytes for 12 patches. It must be sized
        // before the loop, because each patch's offset is the map's length at that moment: patch 0
        // lands at 48.
        patch_map.resize(4 * patches.size());
        for (size_t i = 0; i < patches.size(); ++i) {
            const uint32_t offset = static_cast<uint32_t>(patch_map.size());
            // Offsets are stored lowest byte first, whatever the machine's own byte order.
            for (int b = 0; b < 4; ++b) patch_map[4 * i + b] = static_cast<uint8_t>(offset >> (8 * b));
            patch_map.insert(patch_map.end(), patches[i].begin(), patches[i].end());
        }
        globals = {40, 50, 10, 100, 84, 84, 9, 12, 40, 10, 80, 2, 120, 2, 1, 1, 5, 115, 100, 30, 70, 64, 0};
        // Initialisation comes first, then the globals, then the events that start the notes.
        synth_init(state.get(), patch_map.data(), sample_rate);
        synth_set_globals(state.get(), globals.data());
        std::vector<uint8_t> events;
        int32_t placed = 0;
        for (int c = 0; c < channels; ++c) {
            // MIDI-style bytes: a program change gives channel c patch number c, then a single
            // note-on status is followed by pairs of note and velocity. Channel 0 gets notes 36,
            // 43 and 50; channel 11 gets 69 and 76.
            events.push_back(static_cast<uint8_t>(0xC0 | c));
            events.push_back(static_cast<uint8_t>(c));
            const int notes = c < 8 ? 3 : 2;  // 8 x 3 + 4 x 2 = 32 voices
            events.push_back(static_cast<uint8_t>(0x90 | c));
            for (int n = 0; n < notes && placed < voices; ++n, ++placed) {
                events.push_back(static_cast<uint8_t>(36 + 3 * c + 7 * n));
                events.push_back(100);
            }
        }
        // The call receives no length, so the list carries its own end byte.
        events.push_back(0xFD);
        synth_process_events(state.get(), events.data());
    }

    // Element 16, after the sixteen channel entries, is taken as the total of sounding voices.
    int32_t sounding() {
        int32_t poly[17];
        synth_get_poly(state.get(), poly);
        return poly[16];
    }
};

// The argument: lanes per vector of the voices and strips (0: chosen as a new instance chooses them).
void busy_scene(benchmark::State& bench) {
    // A fresh scene per call, so no run inherits voices or effect tails from another width.
    Scene scene;
    const uint32_t width = static_cast<uint32_t>(bench.range(0));
    if (width != 0) {
        // Checked before the width is forced, since vector code the processor lacks could not
        // execute.
        if (!lane_width_supported(width)) return bench.SkipWithError("this processor lacks the width");
        scene.state->lane_width = width;
        scene.state->strip_lane_width = width;
    }
    std::vector<float> buffer(2 * 4410);
    // Runs outside the timed loop, so the figures describe voices in their held phase.
    synth_render(scene.state.get(), buffer.data(), 4410, nullptr, 0);  // past the attacks
    for (auto _ : bench) {
        synth_render(scene.state.get(), buffer.data(), 4410, nullptr, 0);  // 0.1 s per iteration
        benchmark::DoNotOptimize(buffer.data());
    }
    // Checked after the loop: had any voice ended on the way, the division by 32 voices below
    // would give a wrong cost.
    if (scene.sounding() != voices) bench.SkipWithError("the scene must keep 32 voices sounding");
    const double samples = 4410.0;
    // Each iteration renders 0.1 s of audio, so one that takes 5 ms reports 20 times real time.
    // The inverted counter divides the same time by 4410 x 32 = 141,120 voice-samples, about 35 ns
    // each.
    bench.counters["x_realtime"] = benchmark::Counter(samples / sample_rate, benchmark::Counter::kIsIterationInvariantRate);
    bench.counters["per_voice_sample"] = benchmark::Counter(
        samples * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(busy_scene)->Arg(0)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
