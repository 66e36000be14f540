// The whole synthesizer in one caller-owned block. Everything is fixed-size; nothing is allocated.
#pragma once

#include <cstdint>

#include "synth/channel_strip.h"
#include "synth/global_effects.h"
#include "synth/params.h"
#include "synth/rate_constants.h"
#include "synth/speech/speech.h"
#include "synth/channel_levels.h"
#include "synth/voice.h"

inline constexpr int32_t synth_voice_count = 64;
inline constexpr int32_t synth_channel_count = 16;
inline constexpr int32_t speech_channel = 15;
inline constexpr uint32_t chorus_line_length = 2048;
inline constexpr uint32_t global_delay_line_length = 32768;

// Controller bytes of a channel: the program, then controllers 1 to 7.
inline constexpr int32_t controller_program = 0;
inline constexpr int32_t controller_volume = 7;

struct SynthState {
    const uint8_t* patch_map;  // read on every frame and note, never written
    uint32_t running_status;
    uint32_t alloc_counter;
    int32_t sample_rate;
    RateConstants rate;  // per instance, so instances at different rates do not disturb each other
    int32_t voice_map[synth_voice_count];  // owning channel, -1 free
    uint32_t voice_stamp[synth_voice_count];
    int32_t channel_last_voice[synth_channel_count];
    uint32_t samples_left;  // of the current frame; 0: the next render starts a frame
    uint32_t samples_rendered;  // by synth_render since synth_init (wraps): seeds the sample-and-hold LFOs
    uint8_t controller_bytes[synth_channel_count][8];
    VoiceParams voice_params[synth_voice_count];
    VoiceState voices[synth_voice_count];
    ChannelParams channel_params[synth_channel_count];
    uint8_t channel_parameters_current[synth_channel_count];  // 1 once channel_params are the strip's settings
    ChannelState channels[synth_channel_count];
    GlobalParams global_params;
    GlobalEffects global_effects;  // reverb, global delay, main DC blocker, main compressor, low/high cut
    float global_delay_lines[2][global_delay_line_length];
    float chorus_lines[synth_channel_count][2][chorus_line_length];
    // The two voice buffers also serve the main compressor as its level buffer (left, right); the
    // channel compressors have their own (channel_levels).
    float voice_buffer[max_frame_length];
    float second_voice_buffer[max_frame_length];
    float reverb_bus[max_frame_length];
    float delay_bus[max_frame_length];
    float main_mix[2 * max_frame_length];
    float aux_a_bus[2 * max_frame_length];
    float aux_b_bus[2 * max_frame_length];
    // Per-voice work buffers: the voices that read no aux bus are rendered side by side before the
    // channels are mixed (synth_render_frame), each into its own pair of buffers.
    float voice_work[synth_voice_count][max_frame_length];
    float voice_second[synth_voice_count][max_frame_length];
    // Per-channel pairs and compressor levels: the channel strips of a frame run side by side.
    float channel_work[synth_channel_count][2 * max_frame_length];
    float channel_levels[synth_channel_count][2][max_frame_length];
    uint32_t strip_lane_width;  // 4 or 8: the channel strips side by side; 0: one strip at a time
    union {
        SpeechSynth speech;
        uint8_t speech_bytes[speech_state_bytes];
    };
    uint32_t vu_mode;
    float channel_meters[synth_channel_count][2];
    float main_meter[2];
    SynthChannelLevels* channel_levels_tap;  // null unless an offline render meters the channels
};

static_assert(sizeof(SynthState) <= 3u * 1024u * 1024u, "the tune player reserves 3 MiB for the synthesizer");
