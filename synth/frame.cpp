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

// Runs the voice chain for every owned voice that reads no aux bus, all voices side by side, up to the
// volume ramp: each voice's ramped output in voice_work, waiting for its channel's turn. The per-voice
// order of the blocks is that of voice_render: oscillators, filters by routing, distortion, DC blocker,
// volume ramp; the channel then pans and adds its voices in voice order, so the sums are the same as
// voice_render's to the last bit.
void render_independent_voices(SynthState& state, bool batched[synth_voice_count]) {
    const uint32_t n = state.rate.frame_length;
    int32_t list[synth_voice_count];
    uint32_t count = 0;
    for (int32_t v = 0; v < synth_voice_count; ++v) {
        batched[v] = state.voice_map[v] >= 0 && !voice_reads_buses(state.voices[v]);
        if (batched[v]) list[count++] = v;
    }
    if (count == 0) return;
    const uint32_t width = lane_width_for(state.lane_width, count);
    const VoiceLanes& lanes = voice_lanes(width);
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
                oscillator_render_lanes(osc, state.voice_work[list[i]], n, state.aux_a_bus, state.aux_b_bus,
                                        lane_width_for(state.lane_width, n));
        }
        lanes.noise_oscillators(noise, noise_count, n);
    }

    // The filters in passes run together sample by sample: the parallel second filters read the
    // oscillators' sum into the second buffer, then every first filter, then the serial second filters,
    // then the distortions in a filter mode (one more voice filter pass). Where a voice with such a
    // distortion has parallel filters, whose outputs are mixed before it, that last pass runs after the
    // mix. With four lanes (no wide vectors, or none at all) each such distortion runs on its own: a
    // group mostly of idle lanes would cost more than the one voice.
    FilterLaneJob parallel[synth_voice_count], first[synth_voice_count], serial[synth_voice_count],
        distortion_filters[synth_voice_count];
    uint32_t parallel_count = 0, serial_count = 0, distortion_filter_count = 0;
    bool distortions_with_filters = true;
    for (uint32_t i = 0; i < count; ++i) {
        VoiceState& voice = state.voices[list[i]];
        float* b = state.voice_work[list[i]];
        if (voice.filter_routing == 2)
            parallel[parallel_count++] = {&voice.filters[1], b, state.voice_second[list[i]]};
        first[i] = {&voice.filters[0], b, b};
        if (voice.filter_routing != 0 && voice.filter_routing != 2) serial[serial_count++] = {&voice.filters[1], b, b};
        if (voice.distortion.mode >= 5 && width >= 8) {
            voice.distortion.filter_a.stride = 1;  // as distortion_process sets it
            distortion_filters[distortion_filter_count++] = {&voice.distortion.filter_a, b, b};
            distortions_with_filters = distortions_with_filters && voice.filter_routing != 2;
        }
    }
    const FilterLanePass passes[4] = {{parallel, parallel_count},
                                      {first, count},
                                      {serial, serial_count},
                                      {distortion_filters, distortion_filter_count}};
    lanes.filter_passes(passes, distortions_with_filters ? 4 : 3, n);

    // The parallel filters' mix and the other distortions.
    DcRampLaneJob dc_ramp_jobs[synth_voice_count];
    for (uint32_t i = 0; i < count; ++i) {
        VoiceState& voice = state.voices[list[i]];
        float* b = state.voice_work[list[i]];
        if (voice.filter_routing == 2) {
            const float* b2 = state.voice_second[list[i]];
            for (uint32_t k = 0; k < n; ++k) b[k] = b[k] * voice.filter1_gain + b2[k] * voice.filter2_gain;
        }
        if (voice.distortion.mode < 5 || width < 8) lanes.distortion(voice.distortion, b, n);
        dc_ramp_jobs[i] = {&voice.dc_blocker, &voice, b};
    }
    if (!distortions_with_filters) lanes.filters(distortion_filters, distortion_filter_count, n);
    // Then the DC blocker and the volume ramp, side by side.
    lanes.dc_ramp(dc_ramp_jobs, count, state.rate.dc_pole, n);
}

// The channel's fader: untouched at 1 (the usual case, bit for bit), a linear glide over the frame
// while it moves.
void apply_channel_gain(SynthState& state, int32_t channel, float* pairs, uint32_t n) {
    const float from = state.channel_gain[channel], to = state.channel_gain_target[channel];
    if (from == 1.0f && to == 1.0f) return;
    if (from == to) {
        for (uint32_t k = 0; k < 2 * n; ++k) pairs[k] *= to;
        return;
    }
    const float step = (to - from) / static_cast<float>(n);
    for (uint32_t k = 0; k < n; ++k) {
        const float g = from + step * static_cast<float>(k + 1);
        pairs[2 * k] *= g;
        pairs[2 * k + 1] *= g;
    }
    state.channel_gain[channel] = to;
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
                    voice_lanes(lane_width_for(state.lane_width, n))
                        .pan_into_channel(state.voice_work[v], state.voices[v].pan_left, state.voices[v].pan_right, b, n);
                else
                    voice_render(state.voices[v], voice_buffers, n, state.rate);
            }
            if (c == speech_channel) speech_render(&state.speech, b, n);
            channel_strip_receive(channel, b, buses, n);
            jobs[count++] = {&channel, b, state.channel_levels[c][0], state.channel_levels[c][1]};
            group_sends = group_sends || channel_strip_sends_aux(channel);
        }
        const uint32_t strip_width = state.strip_lane_width == 0 ? 0 : lane_width_for(state.strip_lane_width, 2 * count);
        if (strip_width != 0) {
            strip_lanes(strip_width).strips(jobs, count, state.rate, n);
        } else {
            for (uint32_t j = 0; j < count; ++j)
                channel_strip_effects(*jobs[j].channel, state.rate, jobs[j].pairs, jobs[j].level_left,
                                      jobs[j].level_right, n);
        }
        for (uint32_t j = 0; j < count; ++j)
            apply_channel_gain(state, static_cast<int32_t>(jobs[j].channel - state.channels), jobs[j].pairs, n);
        float* meters[synth_channel_count];
        for (uint32_t j = 0; j < count; ++j) {
            meters[j] = state.channel_meters[jobs[j].channel - state.channels];
            channel_strip_send(*jobs[j].channel, jobs[j].pairs, buses, n);
            if (state.strip_lane_width == 0) update_meter(meters[j], state.vu_mode, jobs[j].pairs, n);
        }
        if (strip_width != 0)
            strip_lanes(strip_width).meters(jobs, meters, count, state.vu_mode, n);
        if (state.channel_levels_tap) {
            ChannelLevelsInput inputs[synth_channel_count];
            for (uint32_t j = 0; j < count; ++j)
                inputs[j] = {static_cast<int32_t>(jobs[j].channel - state.channels), jobs[j].pairs,
                             jobs[j].channel->volume};
            add_channel_levels(*state.channel_levels_tap, inputs, count, n);
        }
    }
    global_effects_process(state.global_effects, state.rate, state.reverb_bus, state.delay_bus, state.main_mix,
                           state.voice_buffer, state.second_voice_buffer, n);
    update_meter(state.main_meter, state.vu_mode, state.main_mix, n);
    if (state.channel_levels_tap) state.channel_levels_tap->values += 2 * n;
}
