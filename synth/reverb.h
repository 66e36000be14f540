// Stereo reverb: per side four damped feedback combs in parallel, two all-passes in series and a
// one-pole low cut, fed by the mono reverb bus and added into the main mix.
#pragma once

#include <cstdint>

#include "synth/rate_constants.h"

inline constexpr uint32_t reverb_line_count = 12;  // left combs 1-4, left all-passes 1-2, then right
inline constexpr uint32_t reverb_line_lengths[reverb_line_count] = {
    1309, 1635, 1811, 1926, 220, 74,  // left
    1327, 1631, 1833, 1901, 205, 77,  // right
};
inline constexpr uint32_t reverb_line_storage = 13949;  // sum of the lengths

struct Reverb {
    // settings
    float comb_gain[4];      // shared by both sides
    float allpass_gain[2];
    float input_gain;
    float damping;           // comb low-pass coefficient
    float low_cut;           // low-cut coefficient
    // running state (the partial reset clears from here on)
    uint32_t index[reverb_line_count];
    float comb_state[8];     // left combs 1-4, right combs 1-4
    float low_cut_state[2];
    float lines[reverb_line_storage];  // the twelve lines back to back, in the order of the indices
};

// All fields 0, settings included.
void reverb_reset(Reverb& reverb);

// Clears indices, states and lines and keeps the settings (after a frame whose arithmetic underflowed).
void reverb_clear_running_state(Reverb& reverb);

// p points at global parameters 0..3, each 0..128: p[0] time (63 gives the base gains at 44,100 Hz),
// p[1] high damping, p[2] low cut, p[3] volume (input gain p / 128).
void reverb_set_parameters(Reverb& reverb, const float* p, const RateConstants& rates);

// Reads n mono samples of bus and adds the stereo result into the n pairs of main_mix. If any of its
// arithmetic underflowed during the call, the running state is cleared afterwards.
void reverb_process(Reverb& reverb, const float* bus, float* main_mix, uint32_t n);
