// Lifecycle, parameters, rendering and queries of the public interface.
#include "synth/synth.h"

#include <cstring>

#include "synth/fpu_mode.h"
#include "synth/frame.h"
#include "synth/synth_state.h"
#include "synth/voice_lanes.h"

uint32_t synth_state_size() { return sizeof(SynthState); }

void synth_init(SynthState* state, const uint8_t* patch_map, int32_t sample_rate) {
    FpuModeGuard fpu;
    // Everything below builds on zeroed memory: samples_left at 0 makes the first synth_render
    // compute a frame, and the speech texts start out null. Texts and global parameters must
    // therefore be set after this call, not before.
    std::memset(static_cast<void*>(state), 0, sizeof(SynthState));
    state->sample_rate = sample_rate;
    compute_rate_constants(state->rate, sample_rate);
    // Must precede speech_init at the end, which derives its output filter coefficients from this
    // rate.
    speech_set_rate(&state->speech, static_cast<uint32_t>(sample_rate));
    state->patch_map = patch_map;
    state->strip_lane_width = lane_width_best();
    for (int32_t v = 0; v < synth_voice_count; ++v) {
        // A negative entry means no channel; the 0 left by the memset would count every voice
        // towards channel 0 in synth_get_poly.
        state->voice_map[v] = -1;
        voice_reset(state->voices[v], 0, v);  // nothing rendered yet
    }
    for (int32_t c = 0; c < synth_channel_count; ++c) {
        state->controller_bytes[c][controller_volume] = 127;
        ChannelState& channel = state->channels[c];
        mod_delay_attach(channel.chorus, state->chorus_lines[c][0], state->chorus_lines[c][1], chorus_line_length - 1);
        channel_strip_reset(channel);
    }
    GlobalEffects& effects = state->global_effects;
    mod_delay_attach(effects.delay, state->global_delay_lines[0], state->global_delay_lines[1],
                     global_delay_line_length - 1);
    global_effects_reset(effects);  // reverb, global delay, main compressor, DC blocker, low/high cut
    speech_init(&state->speech);
}

void synth_set_globals(SynthState* state, const uint8_t* globals) {
    FpuModeGuard fpu;
    float* p = state->global_params.values;
    for (int i = 0; i < global_param_count; ++i) p[i] = static_cast<float>(globals[i]);
    global_effects_set_parameters(state->global_effects, p, state->rate);
}

// Serves any count from fixed-length frames, keeping the unread rest of a frame for the next call.
// With a frame length of 100, a fresh state and count 250, the passes deliver 100, 100 and 50 and
// leave samples_left at 50. If second is null, buffer takes 2 * count interleaved floats;
// otherwise each buffer takes count floats. A nonzero add mixes into what is there.
void synth_render(SynthState* state, float* buffer, int32_t count, float* second, int32_t add) {
    FpuModeGuard fpu;
    const uint32_t frame_length = state->rate.frame_length;
    while (count > 0) {
        if (state->samples_left == 0) {
            synth_control_update(*state);
            state->samples_left = frame_length;
            synth_render_frame(*state);
        }
        const uint32_t n = static_cast<uint32_t>(count) < state->samples_left ? static_cast<uint32_t>(count)
                                                                             : state->samples_left;
        // Skips the pairs already delivered: with a frame length of 100 and 30 samples left,
        // reading resumes at pair 70, float 140.
        const float* source = state->main_mix + 2 * (frame_length - state->samples_left);
        if (second) {
            if (add) {
                for (uint32_t i = 0; i < n; ++i) {
                    buffer[i] += source[2 * i];
                    second[i] += source[2 * i + 1];
                }
            } else {
                for (uint32_t i = 0; i < n; ++i) {
                    buffer[i] = source[2 * i];
                    second[i] = source[2 * i + 1];
                }
            }
            buffer += n;
            second += n;
        } else {
            if (add)
                for (uint32_t i = 0; i < 2 * n; ++i) buffer[i] += source[i];
            else
                std::memcpy(buffer, source, 2 * n * sizeof(float));
            buffer += 2 * n;
        }
        count -= static_cast<int32_t>(n);
        state->samples_left -= n;
        state->samples_rendered += n;
    }
}

void synth_set_vu_mode(SynthState* state, uint32_t mode) { state->vu_mode = mode; }

// Keeps the pointer, not a copy, so the levels must stay valid while they are set here.
void synth_set_channel_levels(SynthState* state, SynthChannelLevels* levels) { state->channel_levels_tap = levels; }

void synth_get_channel_vu(SynthState* state, int32_t channel, float* left, float* right) {
    *left = state->channel_meters[channel][0];
    *right = state->channel_meters[channel][1];
}

void synth_get_main_vu(SynthState* state, float* left, float* right) {
    *left = state->main_meter[0];
    *right = state->main_meter[1];
}

// Entries 0 to 15 count the voices mapped to each channel and entry 16 their total: two voices on
// channel 3 and one on channel 9 give out[3] = 2, out[9] = 1 and out[16] = 3.
void synth_get_poly(SynthState* state, int32_t out[17]) {
    for (int i = 0; i < 17; ++i) out[i] = 0;
    for (int32_t v = 0; v < synth_voice_count; ++v) {
        const int32_t channel = state->voice_map[v];
        if (channel < 0) continue;
        out[channel] += 1;
        out[16] += 1;
    }
}

void synth_get_programs(SynthState* state, int32_t out[16]) {
    for (int32_t c = 0; c < synth_channel_count; ++c) out[c] = state->controller_bytes[c][controller_program];
}

uint32_t synth_frame_length(SynthState* state) { return state->rate.frame_length; }

// Points into the state itself, so it lives only as long as the state; speech_set_texts casts it
// back to SpeechSynth.
void* synth_speech_state(SynthState* state) { return &state->speech; }
