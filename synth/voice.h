// One voice: three oscillators into two filters, a distortion and a DC blocker, shaped by two
// envelopes (the first is the amplitude) and two LFOs, mixed into the channel with pan and a volume
// ramp that reaches envelope 1's output / 128 at the end of each frame.
#pragma once

#include <cstdint>

#include "synth/dc_blocker.h"
#include "synth/distortion.h"
#include "synth/envelope.h"
#include "synth/lfo.h"
#include "synth/oscillator.h"
#include "synth/params.h"
#include "synth/rate_constants.h"
#include "synth/voice_filter.h"

struct VoiceState {
    int32_t note;
    float velocity;          // 0..127 (data bytes are taken as they come)
    uint32_t gate;           // 1 while the key is held
    float current_volume;    // ramped per sample
    float volume_step;       // per-sample increment within the frame
    float transpose;         // voice parameter 1 - 64, semitones
    int32_t filter_routing;  // 0 single, 2 parallel, others serial
    float pan_left;
    float pan_right;
    float filter1_gain;
    float filter2_gain;
    int32_t key_sync_mode;   // 0 none, 1 restart oscillator phases, 2 restart everything
    Oscillator oscillators[3];
    VoiceFilter filters[2];
    Envelope envelopes[2];
    Lfo lfos[2];
    Distortion distortion;
    DcBlocker dc_blocker;
    // 1 once voice_update_parameters has applied the parameters it keeps to every block: it then applies
    // only what changed. A reset or note start clears it.
    uint32_t parameters_current;
};

// Buffers a voice renders with, all owned by the synthesizer state.
struct VoiceBuffers {
    float* voice;          // n floats
    float* second;         // n floats, filter 2 output in parallel routing
    float* channel;        // n interleaved pairs, added into
    const float* aux_a;    // n pairs of the current frame's aux buses
    const float* aux_b;
};

// The sample-and-hold seed of LFO lfo (0 or 1) of voice index when the instance has rendered
// samples_rendered samples: a value that varies from voice to voice and from one reset time to the
// next, yet is the same in every run, so that a render is reproducible sample for sample. A bijective
// integer mix of samples_rendered x 2^32 / phi + 2 x index + lfo.
uint32_t lfo_seed(uint32_t samples_rendered, int32_t index, int32_t lfo);

// Oscillators to their fixed seeds, envelopes off (levels kept), filters, LFOs (seeded by lfo_seed with
// the voice's index and the samples the instance has rendered), distortion and DC blocker cleared. Gate
// and note stay.
void voice_reset(VoiceState& voice, uint32_t samples_rendered, int32_t index);

// Recomputes params from the patch and its voice routes and applies them to the voice's blocks.
// controllers: the owning channel's 8 controller bytes (program, then controllers 1 to 7).
void voice_update_parameters(VoiceState& voice, VoiceParams& params, const uint8_t* patch,
                             const uint8_t* controllers, const RateConstants& rate);

// Starts a note on the voice (after a parameter update), honouring its key sync mode.
void voice_note_start(VoiceState& voice, int32_t key, float velocity, const RateConstants& rate);

// The control step at a frame start: envelopes, LFOs and the volume ramp towards envelope 1.
void voice_step(VoiceState& voice, const RateConstants& rate);

// Renders one frame of n samples through the voice chain and adds it into buffers.channel.
void voice_render(VoiceState& voice, const VoiceBuffers& buffers, uint32_t n, const RateConstants& rate);

// The pieces of voice_render, for rendering many voices side by side (synth_render_frame): the cleared
// buffer with the three oscillators, and the final mix into the channel with pan and volume ramp.
void voice_render_sources(VoiceState& voice, float* buffer, uint32_t n, const float* aux_a, const float* aux_b);
void voice_mix(VoiceState& voice, const float* buffer, float* channel, uint32_t n);

// True if an oscillator reads an aux bus, which lower-numbered channels fill during the frame: such a
// voice can only be rendered at its channel's turn.
bool voice_reads_buses(const VoiceState& voice);

// The source values routes read from a voice and its channel's controller bytes.
struct ModSourceValues;
void gather_mod_sources(const VoiceState& voice, const uint8_t* controllers, ModSourceValues& sources);
