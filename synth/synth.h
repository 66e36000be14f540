// Public interface of the synthesizer: 64 voices on 16 channels, rendered in frames of 128 samples at
// 44,100 Hz. The caller owns the state block (synth_state_size bytes, at most 3 MiB, 16-byte aligned);
// nothing here allocates. Single-threaded: one call at a time per instance.
#pragma once

#include <cstdint>

#include "synth/channel_levels.h"

struct SynthState;  // complete type in synth/synth_state.h

// Byte size of SynthState.
uint32_t synth_state_size();

// Clears and initialises everything. The patch block is read in place on every note and frame and
// must stay valid; sample_rate at most 96,000 Hz.
void synth_init(SynthState* state, const uint8_t* patch_map, int32_t sample_rate);

// Reads 22 global parameter bytes (reverb, global delay, low/high cut, main compressor). Until this
// runs the main compressor's output gain is 0 and the output silent.
void synth_set_globals(SynthState* state, const uint8_t* globals);

// Applies MIDI-like channel messages (with running status) up to the terminator byte 0xFD.
void synth_process_events(SynthState* state, const uint8_t* events);

// Produces count stereo samples. With second null: interleaved pairs into buffer; otherwise left into
// buffer and right into second. With add nonzero the values are added to the destination.
void synth_render(SynthState* state, float* buffer, int32_t count, float* second, int32_t add);

// 0: peak meters with per-sample decay; any other value: mean-square meters per frame.
void synth_set_vu_mode(SynthState* state, uint32_t mode);
void synth_get_channel_vu(SynthState* state, int32_t channel, float* left, float* right);
void synth_get_main_vu(SynthState* state, float* left, float* right);

// The levels (synth/channel_levels.h) are added into `levels` from the next frame on; null stops.
// The caller keeps it alive.
void synth_set_channel_levels(SynthState* state, SynthChannelLevels* levels);

// out[c] = voices owned by channel c, out[16] = all owned voices.
void synth_get_poly(SynthState* state, int32_t out[17]);
// Program number of each channel.
void synth_get_programs(SynthState* state, int32_t out[16]);

// Samples per frame at the rate given to synth_init.
uint32_t synth_frame_length(SynthState* state);

// The embedded speech synthesizer's state.
void* synth_speech_state(SynthState* state);

// Hands the speech synthesizer its texts (the first 64 of the array are taken). Lives with the speech
// synthesizer in synth/speech/.
void speech_set_texts(SynthState* state, const char* const* texts);
