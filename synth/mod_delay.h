// Stereo delay line pair with a triangle-modulated, linearly interpolated read position and feedback:
// the chorus of every channel strip (2,048-sample lines) and the global delay (32,768-sample lines).
#pragma once

#include <cstdint>

#include "synth/rate_constants.h"

struct ModDelay {
    float* left_line;          // caller-owned, index mask + 1 floats
    float* right_line;
    uint32_t index_mask;       // line length - 1: 2,047 (chorus) or 32,767 (global delay)
    uint32_t write_index;
    int32_t delay_left;        // base delays in samples
    int32_t delay_right;
    uint32_t modulation_phase; // 2^32 is one cycle
    uint32_t modulation_rate;  // phase step per sample
    uint32_t phase_offset;     // added to the phase for the right side
    uint32_t modulation_depth; // peak modulation in samples
    float feedback;
    float dry;
    float wet;
};

// Gives the block its lines (length a power of two, index_mask = length - 1). Call before reset.
void mod_delay_attach(ModDelay& delay, float* left_line, float* right_line, uint32_t index_mask);

// Write index and phase to 0 and both lines cleared; the settings stay.
void mod_delay_reset(ModDelay& delay);

// p points at the seven parameters (channel parameters 13..19 or global parameters 4..10), each 0..128:
// p[0] amount (64 = bypass), p[1] feedback (64 = none), p[2] delay left, p[3] delay right (in units of
// (index mask - 1,023) / 128 samples: 8 for the chorus, 248 for the global delay), p[4] modulation rate,
// p[5] modulation depth, p[6] right-side phase offset (64 = none). Needs the lines attached.
void mod_delay_set_parameters(ModDelay& delay, const float* p, const RateConstants& rates);

// Chorus: n interleaved pairs in place, dry and wet mixed. Does nothing while wet is +0.0.
void mod_delay_process_stereo(ModDelay& delay, float* pairs, uint32_t n);

// Global delay: n mono samples of bus feed both sides; only the wet signal is added into the n pairs of
// main_mix. Does nothing while wet is +0.0.
void mod_delay_process_mono_in(ModDelay& delay, const float* bus, float* main_mix, uint32_t n);
