// Small patches, global blocks and instances for the synthesizer tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "synth/params.h"
#include "synth/synth.h"
#include "synth/synth_state.h"

namespace synth_test {

// A plain patch: oscillator 1 a saw at full volume, everything else off or neutral, envelope 1 with
// attack 0, decay 64, sustain 64, release 64, amplify 127, channel volume 100, polyphony 4, no routes.
inline std::vector<uint8_t> plain_patch() {
    std::vector<uint8_t> p(patch_routes_offset, 0);
    p[vp_pan] = 64;
    p[vp_transpose] = 64;
    for (int o = 0; o < 3; ++o) {
        uint8_t* osc = p.data() + vp_osc1_mode + o * osc_param_stride;
        osc[0] = 0;    // mode
        osc[2] = 64;   // transpose
        osc[3] = 64;   // detune
        osc[5] = 127;  // volume
    }
    p[vp_osc1_mode] = 1;
    for (int f = 0; f < 2; ++f) {
        p[vp_filter1_mode + f * filter_param_stride + 1] = 127;  // cutoff
    }
    p[vp_filter_balance] = 64;
    p[vp_distortion_drive] = 32;
    p[vp_distortion_y] = 64;
    for (int e = 0; e < 2; ++e) {
        uint8_t* env = p.data() + vp_env1_attack + e * envelope_param_stride;
        env[0] = 0;
        env[1] = 64;
        env[2] = 64;
        env[3] = 64;
        env[4] = 64;
        env[5] = 127;
    }
    uint8_t* c = p.data() + patch_channel_params_offset;
    c[cp_volume] = 100;
    c[cp_distortion_drive] = 32;
    c[cp_distortion_y] = 64;
    c[cp_chorus_amount] = 64;
    c[cp_chorus_feedback] = 64;
    c[cp_chorus_phase] = 64;
    c[cp_compressor_output_gain] = 64;
    p[patch_polyphony_offset] = 4;
    p[patch_route_count_offset] = 0;
    return p;
}

inline void add_route(std::vector<uint8_t>& patch, uint8_t source, uint8_t amount, uint8_t destination) {
    patch.push_back(source);
    patch.push_back(amount);
    patch.push_back(destination);
    patch[patch_route_count_offset] += 1;
}

// The patch block: the offset table (one entry per patch, program 0 first) and the patches back to back.
inline std::vector<uint8_t> make_patch_map(const std::vector<std::vector<uint8_t>>& patches) {
    std::vector<uint8_t> map(4 * patches.size());
    for (size_t i = 0; i < patches.size(); ++i) {
        const uint32_t offset = static_cast<uint32_t>(map.size());
        for (int b = 0; b < 4; ++b) map[4 * i + b] = static_cast<uint8_t>(offset >> (8 * b));
        map.insert(map.end(), patches[i].begin(), patches[i].end());
    }
    return map;
}

// Globals with every effect neutral: reverb silent, delay bypassed, no low cut, high cut bypassed,
// main compressor off.
inline std::vector<uint8_t> neutral_globals() {
    std::vector<uint8_t> g(global_param_count + 1, 0);
    g[gp_reverb_time] = 63;
    g[gp_delay_amount] = 64;
    g[gp_delay_feedback] = 64;
    g[gp_delay_phase] = 64;
    g[gp_high_cut] = 127;
    g[gp_compressor_output_gain] = 64;
    return g;
}

struct Instance {
    std::unique_ptr<SynthState> state{new SynthState};
    std::vector<uint8_t> patch_map;
    std::vector<uint8_t> globals;

    explicit Instance(std::vector<std::vector<uint8_t>> patches, int32_t rate = 44100,
                      std::vector<uint8_t> global_block = neutral_globals())
        : patch_map(make_patch_map(patches)), globals(std::move(global_block)) {
        synth_init(state.get(), patch_map.data(), rate);
        synth_set_globals(state.get(), globals.data());
    }

    void events(std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> e(bytes);
        e.push_back(0xFD);
        synth_process_events(state.get(), e.data());
    }

    std::vector<float> render(int32_t samples) {
        std::vector<float> out(2 * static_cast<size_t>(samples));
        synth_render(state.get(), out.data(), samples, nullptr, 0);
        return out;
    }

    int32_t owned_by(int32_t channel) const {
        int32_t n = 0;
        for (int32_t v : state->voice_map) n += v == channel;
        return n;
    }
};

}  // namespace synth_test
