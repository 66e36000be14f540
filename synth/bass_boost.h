// Low shelf at 150 Hz with shelf slope 1 and a gain of up to about +12 dB: the channel strip's bass boost.
#pragma once

#include <cstdint>

#include "synth/rate_constants.h"

struct BassBoost {
    int32_t enabled;           // int(boost); 0 leaves the buffer and the states alone
    float a1, a2, b0, b1, b2;  // normalised coefficients
    float x1[2], x2[2];        // previous inputs (with the anti-denormal offset), left and right
    float y1[2], y2[2];        // previous outputs
};

// All fields 0.
void bass_boost_reset(BassBoost& boost);

// boost is channel parameter 8, 0..128: int(boost) 0 turns it off and keeps the coefficients; otherwise
// the shelf gain is A^2 with A = 2^(boost / 128). Uses the bass-boost sine and cosine of the rate.
void bass_boost_set_parameters(BassBoost& boost, float value, const RateConstants& rates);

// n interleaved pairs in place, only while enabled.
void bass_boost_process(BassBoost& boost, float* pairs, uint32_t n);
