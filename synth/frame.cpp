#include "synth/frame.h"

#include <cstring>

#include "synth/meter.h"
#include "synth/numeric.h"
#include "synth/modulation.h"
#include "synth/patch.h"
#include "synth/strip_lanes.h"
#include "synth/synth_state.h"
#include "synth/voice_lanes.h"

namespace {

const uint8_t* channel_patch(const SynthState& state, int32_t channel) {
    return find_patch(state.patch_map, state.controller_bytes[channel][controller_program]);
}

void update_channel_parameters(SynthState& state, int32_t channel) {
    const uint8_t* patch = channel_patch(state, channel);
    float fresh[channel_param_count];
    bytes_to_floats(patch + patch_channel_params_offset, fresh, channel_param_count);
    ModSourceValues sources;
    gather_mod_sources(state.voices[state.channel_last_voice[channel]], state.controller_bytes[channel], sources);
    evaluate_routes(patch, mod_destination_channel_base, mod_destination_end, fresh, sources);
    // The strip's settings are a function of its parameters alone (a compressor mode change included,
    // which the same parameters cannot make), so parameters with the same bits as last frame's keep them.
    float* p = state.channel_params[channel].values;
    if (state.channel_parameters_current[channel] && std::memcmp(fresh, p, sizeof fresh) == 0) return;
    std::memcpy(p, fresh, sizeof fresh);
    channel_strip_set_parameters(state.channels[channel], p, state.rate);
    state.channel_parameters_current[channel] = 1;
}

// Runs the voice chain for every owned voice that reads no aux bus, all voices side by side, up to
// what each adds to the channel: left in voice_work, right in voice_second, waiting for their channel's
// turn. The per-voice order of the blocks is that of voice_render: oscillators, filters by routing,
// distortion, DC blocker, volume ramp and pan; the channel then adds its voices in voice order, so the
// sums are the same as voice_render's to the last bit.
void render_independent_voices(SynthState& state, bool batched[synth_voice_count]) {
    const uint32_t n = state.rate.frame_length;
    int32_t list[synth_voice_count];
    uint32_t count = 0;
    for (int32_t v = 0; v < synth_voice_count; ++v) {
        batched[v] = state.voice_map[v] >= 0 && !voice_reads_buses(state.voices[v]);
        if (batched[v]) list[count++] = v;
    }
    if (count == 0) return;
    for (uint32_t i = 0; i < count; ++i) std::memset(state.voice_work[list[i]], 0, n * sizeof(float));
    // Oscillator by oscillator, so each voice still gets 1, 2, 3 in that order; noise side by side.
    for (int slot = 0; slot < 3; ++slot) {
        NoiseLaneJob noise[synth_voice_count];
        uint32_t noise_count = 0;
        for (uint32_t i = 0; i < count; ++i) {
            Oscillator& osc = state.voices[list[i]].oscillators[slot];
            if ((osc.mode & 7) == osc_noise)
                noise[noise_count++] = {&osc, state.voice_work[list[i]]};
            else
                oscillator_render(osc, state.voice_work[list[i]], n, state.aux_a_bus, state.aux_b_bus);
        }
        noise_oscillators_run_lanes(noise, noise_count, n);
    }

    // The filters in three passes run together sample by sample: the parallel second filters read the
    // oscillators' sum into the second buffer, then every first filter, then the serial second filters.
    FilterLaneJob parallel[synth_voice_count], first[synth_voice_count], serial[synth_voice_count];
    uint32_t parallel_count = 0, serial_count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        VoiceState& voice = state.voices[list[i]];
        float* b = state.voice_work[list[i]];
        if (voice.filter_routing == 2)
            parallel[parallel_count++] = {&voice.filters[1], b, state.voice_second[list[i]]};
        first[i] = {&voice.filters[0], b, b};
        if (voice.filter_routing != 0 && voice.filter_routing != 2) serial[serial_count++] = {&voice.filters[1], b, b};
    }
    const FilterLanePass passes[3] = {{parallel, parallel_count}, {first, count}, {serial, serial_count}};
    voice_filter_passes_run_lanes(passes, 3, n);

    DcMixLaneJob dc_mix_jobs[synth_voice_count];
    for (uint32_t i = 0; i < count; ++i) {
        VoiceState& voice = state.voices[list[i]];
        float* b = state.voice_work[list[i]];
        if (voice.filter_routing == 2) {
            const float* b2 = state.voice_second[list[i]];
            for (uint32_t k = 0; k < n; ++k) b[k] = b[k] * voice.filter1_gain + b2[k] * voice.filter2_gain;
        }
        voice_distortion_run_lanes(voice.distortion, b, n);
        dc_mix_jobs[i] = {&voice.dc_blocker, &voice, b, state.voice_second[list[i]]};
    }
    // Then the DC blocker and the volume ramp and pan, side by side.
    voice_dc_mix_run_lanes(dc_mix_jobs, count, state.rate.dc_pole, n);
}

}  // namespace

void synth_control_update(SynthState& state) {
    for (int32_t v = 0; v < synth_voice_count; ++v) {
        const int32_t channel = state.voice_map[v];
        if (channel < 0) continue;
        VoiceState& voice = state.voices[v];
        voice_update_parameters(voice, state.voice_params[v], channel_patch(state, channel),
                                state.controller_bytes[channel], state.rate);
        voice_step(voice, state.rate);
        if (voice.envelopes[0].state == envelope_off) state.voice_map[v] = -1;
    }
    for (int32_t c = 0; c < synth_channel_count; ++c) update_channel_parameters(state, c);
    speech_frame(&state.speech);
}

void synth_render_frame(SynthState& state) {
    const uint32_t n = state.rate.frame_length;
    std::memset(state.main_mix, 0, 2 * n * sizeof(float));
    std::memset(state.reverb_bus, 0, n * sizeof(float));
    std::memset(state.delay_bus, 0, n * sizeof(float));
    std::memset(state.aux_a_bus, 0, 2 * n * sizeof(float));
    std::memset(state.aux_b_bus, 0, 2 * n * sizeof(float));

    const ChannelBuses buses{state.main_mix, state.reverb_bus, state.delay_bus, state.aux_a_bus, state.aux_b_bus};
    bool batched[synth_voice_count];
    render_independent_voices(state, batched);
    bool owned[synth_channel_count] = {};
    bool reads_buses[synth_channel_count] = {};
    for (int32_t v = 0; v < synth_voice_count; ++v) {
        const int32_t c = state.voice_map[v];
        if (c < 0) continue;
        owned[c] = true;
        if (!batched[v]) reads_buses[c] = true;
    }
    // Channels run in groups, their strips side by side. The buses are summed in channel order as one
    // channel at a time would: a channel that reads an aux bus (a receive, or a voice that reads one)
    // starts a new group if a lower channel of the current group sends into one, so that it reads only
    // once every lower channel has sent. A group's sends are added in channel order after its strips.
    int32_t c = 0;
    while (c < synth_channel_count) {
        StripLaneJob jobs[synth_channel_count];
        uint32_t count = 0;
        bool group_sends = false;
        for (; c < synth_channel_count; ++c) {
            ChannelState& channel = state.channels[c];
            if (!owned[c]) {
                // Silent channels cost nothing: their effects are not run and keep their state.
                state.channel_meters[c][0] = 0.0f;
                state.channel_meters[c][1] = 0.0f;
                continue;
            }
            if (group_sends && (reads_buses[c] || channel_strip_reads_aux(channel))) break;
            if (state.strip_lane_width == 0 && count == 1) break;  // one strip at a time
            float* b = state.channel_work[c];
            std::memset(b, 0, 2 * n * sizeof(float));
            const VoiceBuffers voice_buffers{state.voice_buffer, state.second_voice_buffer, b, state.aux_a_bus,
                                             state.aux_b_bus};
            for (int32_t v = 0; v < synth_voice_count; ++v) {
                if (state.voice_map[v] != c) continue;
                if (batched[v])
                    voice_add_into_channel_run_lanes(state.voice_work[v], state.voice_second[v], b, n);
                else
                    voice_render(state.voices[v], voice_buffers, n, state.rate);
            }
            if (c == speech_channel) speech_render(&state.speech, b, n);
            channel_strip_receive(channel, b, buses, n);
            jobs[count++] = {&channel, b, state.channel_levels[c][0], state.channel_levels[c][1]};
            group_sends = group_sends || channel_strip_sends_aux(channel);
        }
        if (state.strip_lane_width != 0) {
            channel_strips_run_lanes(jobs, count, state.rate, n, state.strip_lane_width);
        } else {
            for (uint32_t j = 0; j < count; ++j)
                channel_strip_effects(*jobs[j].channel, state.rate, jobs[j].pairs, jobs[j].level_left,
                                      jobs[j].level_right, n);
        }
        float* meters[synth_channel_count];
        for (uint32_t j = 0; j < count; ++j) {
            meters[j] = state.channel_meters[jobs[j].channel - state.channels];
            channel_strip_send(*jobs[j].channel, jobs[j].pairs, buses, n);
            if (state.strip_lane_width == 0) update_meter(meters[j], state.vu_mode, jobs[j].pairs, n);
        }
        if (state.strip_lane_width != 0)
            channel_meters_run_lanes(jobs, meters, count, state.vu_mode, n, state.strip_lane_width);
        if (state.channel_levels_tap)
            for (uint32_t j = 0; j < count; ++j)
                add_channel_levels(*state.channel_levels_tap, static_cast<int32_t>(jobs[j].channel - state.channels),
                                   jobs[j].pairs, jobs[j].channel->volume, n);
    }
    global_effects_process(state.global_effects, state.rate, state.reverb_bus, state.delay_bus, state.main_mix,
                           state.voice_buffer, state.second_voice_buffer, n);
    update_meter(state.main_meter, state.vu_mode, state.main_mix, n);
    if (state.channel_levels_tap) state.channel_levels_tap->values += 2 * n;
}
