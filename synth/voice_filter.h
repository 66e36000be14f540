// Resonant multimode voice filter: a state-variable core and a four-stage ladder core, each run twice
// per sample on the held input. Also the voice's routing of its two filters.
#pragma once

#include <cstdint>

#include "synth/rate_constants.h"

struct VoiceFilter {
    int32_t mode;            // 0 off, 1 LP, 2 BP, 3 HP, 4 notch, 5 all, 6 ladder LP, 7 ladder HP (low 3 bits used)
    float cutoff;            // state-variable coefficient F
    float damping;           // state-variable damping D
    float ladder_k;          // 1 - 2P
    float ladder_p;          // stage coefficient P
    float ladder_feedback;   // Q
    float low, band;         // state-variable states
    float s[5];              // ladder: last input, stage 1 to 4 outputs
    int32_t stride;          // distance between consecutive samples: 1 mono, 2 one side of a stereo buffer
};

// Clears the states and sets the stride to 1. The coefficients and the mode are left as they are.
void voice_filter_reset(VoiceFilter& filter);

// p points at the filter's three parameters (voice parameters 20..22 or 23..25, or the distortion's
// mode - 4, X, Y): p[0] mode 0..128 (int(p) is taken), p[1] cutoff 0..128, p[2] resonance 0..128.
// Modes whose low three bits are below 6 set F and D; ladder modes set the ladder coefficients and keep
// F and D.
void voice_filter_set_parameters(VoiceFilter& filter, const float* p, const RateConstants& rates);

// n samples from in to out, both stepped by the filter's stride; in and out may be the same buffer.
void voice_filter_process(VoiceFilter& filter, const float* in, float* out, uint32_t n);

// The two filter gains from the balance parameter (voice parameter 27, 0..128). They matter only in
// parallel routing: balance 64 gives 1 and 1, balance 0 gives 1 and 0, balance 128 gives 0 and 1.
void filter_balance_gains(float balance, float& filter1_gain, float& filter2_gain);

// The voice chain's filter step on buffer (n samples). routing 0: filter 1 only; 2: parallel, filter 2
// writes second (n floats of scratch) and the sum buffer * gain 1 + second * gain 2 replaces buffer;
// any other value: filter 1 then filter 2 in series. The filters must have stride 1.
void voice_filters_process(VoiceFilter& filter1, VoiceFilter& filter2, int32_t routing, float filter1_gain,
                           float filter2_gain, float* buffer, float* second, uint32_t n);
