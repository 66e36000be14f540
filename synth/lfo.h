// Control-rate LFO (one step per frame): saw, triangle, square, sine and sample-and-hold, with key
// sync and a one-cycle envelope mode.
#pragma once

#include <cstdint>

enum LfoMode : int32_t {
    lfo_saw = 0,
    lfo_triangle = 1,
    lfo_square = 2,
    lfo_sine = 3,
    lfo_sample_hold = 4,  // 5 to 7 are saws too
};

struct Lfo {
    float output;  // wave x scale + offset, a modulation source
    int32_t mode;
    int32_t key_sync;
    int32_t envelope_mode;
    uint32_t rate;         // phase step per frame
    uint32_t phase;        // 2^32 is one cycle
    uint32_t start_phase;  // phase after a key sync
    float scale;
    float offset;
    uint32_t seed;
    uint32_t last_phase;
};

// p points at mode, key sync, envelope mode, rate, phase, polarity, amplify, each 0.0 .. 128.0.
void lfo_set_parameters(Lfo& lfo, const float* p);

// Phase and last phase 0; the sample-and-hold generator starts from seed.
void lfo_reset(Lfo& lfo, uint32_t seed);

// Note start: with key sync, restart at the start phase and draw a new sample-and-hold value next step.
void lfo_key_on(Lfo& lfo);

// One frame.
void lfo_step(Lfo& lfo);
