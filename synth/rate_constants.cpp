/*
 * Derives every sample-rate-dependent constant in one pass from a nonzero rate, frame length
 * before its reciprocal.
 */
#include "synth/rate_constants.h"

#include <cmath>

#include "synth/numeric.h"

void compute_rate_constants(RateConstants& constants, int32_t sample_rate) {
    const float rate = static_cast<float>(sample_rate);
    constants.base_increment = 261.62558f * 2147483648.0f / rate;
    constants.rate_scale = 44100.0f / rate;
    const double angle = 2.0 * 3.14159265358979323846 * 150.0 / static_cast<double>(sample_rate);
    constants.bass_sine = static_cast<float>(std::sin(angle));
    constants.bass_cosine = static_cast<float>(std::cos(angle));
    constants.dc_pole = 1.0f - 126.0f / rate;
    // Rounding after adding 0.5 in effect rounds fractions up: 48,000 Hz gives 139.82, so 140;
    // 96,000 Hz gives 279, within max_frame_length.
    constants.frame_length = static_cast<uint32_t>(round_to_int32(128.0f * rate / 44100.0f + 0.5f));
    constants.frame_reciprocal = 1.0f / static_cast<float>(constants.frame_length);
}
