// Constants derived from the sample rate by synth_init. They live in each SynthState, so instances at
// different rates never disturb each other; blocks that need them take them as an argument.
#pragma once

#include <cstdint>

struct RateConstants {
    float base_increment;    // 261.62558 * 2^31 / rate: oscillator phase increment of pitch 60
    float rate_scale;        // 44,100 / rate: multiplies cutoff, noise-filter and reverb coefficients
    float bass_sine;         // sin(2 pi * 150 / rate), for the bass-boost shelf
    float bass_cosine;       // cos(2 pi * 150 / rate)
    float dc_pole;           // 1 - 126 / rate, pole of every DC blocker
    uint32_t frame_length;   // int(128 * rate / 44,100 + 0.5), ties to even: 128 at 44,100 Hz
    float frame_reciprocal;  // 1 / frame_length
};

// The largest frame any supported rate (up to 96,000 Hz) produces; every work buffer holds this many.
inline constexpr uint32_t max_frame_length = 280;

void compute_rate_constants(RateConstants& constants, int32_t sample_rate);
