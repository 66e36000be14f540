// The main mix's low cut (one-pole high-pass) and high cut (one-pole low-pass, bypassed at 1.0).
#pragma once

#include <cstdint>

struct CutFilters {
    float low_coefficient;
    float high_coefficient;
    float low_state[2];   // left, right
    float high_state[2];
};

void cut_filters_reset(CutFilters& cut);

// p points at global parameters 11 and 12 (0..128): p[0] low cut, p[1] high cut; each coefficient is
// ((p + 1) / 128)^2 at every sample rate. High cut 127 gives 1.0, which bypasses the high cut.
void cut_filters_set_parameters(CutFilters& cut, const float* p);

// n interleaved pairs in place.
void cut_filters_process(CutFilters& cut, float* pairs, uint32_t n);
