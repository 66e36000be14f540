// The effect strip through which the sum of a channel's voices passes once per frame, and the sends
// that feed the main mix, the reverb, the global delay and the two aux buses.
#pragma once

#include <cstdint>

#include "synth/bass_boost.h"
#include "synth/compressor.h"
#include "synth/dc_blocker.h"
#include "synth/distortion.h"
#include "synth/mod_delay.h"
#include "synth/rate_constants.h"

struct ChannelState {
    float volume;          // V, gain into main_mix
    float reverb_send;     // includes V
    float delay_send;      // includes V
    float aux_a_send;      // without V
    float aux_b_send;
    float aux_a_receive;
    float aux_b_receive;
    int32_t effect_order;  // 0: distortion before chorus; otherwise chorus first
    StereoDcBlocker first_dc_blocker;
    BassBoost bass_boost;
    Distortion distortion;  // stereo variant
    StereoDcBlocker second_dc_blocker;
    ModDelay chorus;        // 2,048-sample lines
    Compressor compressor;
};

// The frame's shared buses; every pointer holds at least n samples (stereo buses n pairs).
struct ChannelBuses {
    float* main_mix;   // stereo
    float* reverb_bus; // mono
    float* delay_bus;  // mono
    float* aux_a_bus;  // stereo
    float* aux_b_bus;  // stereo
};

// Resets the distortion, the chorus (its lines must be attached: mod_delay_attach with mask 2,047),
// the compressor and both DC blockers; the bass boost keeps its (cleared) state.
void channel_strip_reset(ChannelState& channel);

// p points at the channel's 29 parameters (ChannelParams, after modulation), each 0..128: volume,
// aux A/B receive, aux A/B send, reverb send, delay send, effect order, bass boost, distortion (4),
// chorus (7), compressor (9), in that order.
void channel_strip_set_parameters(ChannelState& channel, const float* p, const RateConstants& rates);

// Runs the strip over the n pairs of channel_buffer in place and adds the channel into the buses:
// aux receives, first DC blocker, compressor, bass boost, distortion / second DC blocker / chorus in the
// effect order, then the reverb, delay, aux and main sends. channel_buffer is left holding the processed
// signal before the volume (what the channel meter reads). level_left / level_right: n floats of scratch
// each for the compressor (the two voice buffers).
void channel_strip_process(ChannelState& channel, const RateConstants& rates, float* channel_buffer,
                           const ChannelBuses& buses, float* level_left, float* level_right, uint32_t n);

// The three parts of channel_strip_process, for running many strips side by side (strip_lanes.h):
// the aux receives, the effects from the first DC blocker to the end of the effect order, and the sends.
void channel_strip_receive(const ChannelState& channel, float* channel_buffer, const ChannelBuses& buses, uint32_t n);
void channel_strip_effects(ChannelState& channel, const RateConstants& rates, float* channel_buffer,
                           float* level_left, float* level_right, uint32_t n);
void channel_strip_send(const ChannelState& channel, const float* channel_buffer, const ChannelBuses& buses,
                        uint32_t n);

// Whether the strip reads an aux bus (a receive gain other than +0.0) or adds into one: a channel that
// reads must wait for the sends of every lower channel.
bool channel_strip_reads_aux(const ChannelState& channel);
bool channel_strip_sends_aux(const ChannelState& channel);
