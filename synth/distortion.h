// Multi-mode waveshaper: overdrive, hard clip, bit crusher, sample-rate decimator or one more voice
// filter pass. Mono in every voice, stereo in every channel strip.
#pragma once

#include <cstdint>

#include "synth/rate_constants.h"
#include "synth/voice_filter.h"

struct Distortion {
    int32_t mode;             // 0 off, 1 overdrive, 2 clip, 3 bit crusher, 4 decimator, 5 and above filter
    float input_gain;         // g = 2^((drive - 32) / 16)
    float output_gain;        // overdrive and clip
    float bias;               // overdrive and clip
    float crush_scale;        // bit crusher
    int32_t crush_multiplier; // bit crusher
    int32_t crush_mask;       // bit crusher
    uint32_t hold_phase;      // decimator
    uint32_t hold_increment;  // decimator
    float held_left;          // decimator (mono uses this one)
    float held_right;
    VoiceFilter filter_a;     // filter modes; left side in the stereo variant
    VoiceFilter filter_b;     // right side, stereo variant only
};

// The arctangent approximation of the overdrive. For 1 <= |x| < 2 it follows atan closely; for every
// other exponent it uses a rational form that matches atan below 1 and bends back towards 0 above 2,
// so that a strongly driven overdrive folds the wave back.
float fast_atan(float x);

// Running values and both filters cleared; the settings stay.
void distortion_reset(Distortion& distortion);

// p points at the four parameters (voice parameters 28..31 or channel parameters 9..12), each 0..128:
// p[0] mode (int), p[1] drive, p[2] X (level / crush width / hold rate / cutoff), p[3] Y (bias / crush
// mask / resonance). Filter modes set both filters to mode - 4 with cutoff X and resonance Y.
void distortion_set_parameters(Distortion& distortion, const float* p, const RateConstants& rates);

// Mono variant: n samples in place.
void distortion_process(Distortion& distortion, float* buffer, uint32_t n);

// Stereo variant: n interleaved pairs in place. One hold phase for both sides; filter A runs on the left
// and filter B on the right samples (their stride is set to 2 here).
void distortion_process_stereo(Distortion& distortion, float* pairs, uint32_t n);
