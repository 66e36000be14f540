// Shared helpers of the effect-block tests: rate constants, test signals, steady-state phasor measurement.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "synth/rate_constants.h"

namespace effects_test {

inline RateConstants rates_at(int32_t sample_rate) {
    RateConstants rates{};
    compute_rate_constants(rates, sample_rate);
    return rates;
}

inline constexpr double two_pi = 6.283185307179586;

// Sine of the given cycles per sample, as float samples.
inline std::vector<float> sine(uint32_t n, double cycles_per_sample, double amplitude, double phase = 0.0) {
    std::vector<float> out(n);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(two_pi * cycles_per_sample * i + phase));
    return out;
}

// Reproducible white noise in -amplitude .. amplitude.
inline std::vector<float> noise(uint32_t n, float amplitude, uint32_t seed = 12345) {
    std::vector<float> out(n);
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

// Complex amplitude of the component at cycles_per_sample over samples [start, start + count), which
// must hold a whole number of cycles, read with the given stride.
inline std::complex<double> phasor(const float* x, uint32_t start, uint32_t count, double cycles_per_sample,
                                   uint32_t stride = 1) {
    std::complex<double> sum = 0.0;
    for (uint32_t i = start; i < start + count; ++i)
        sum += static_cast<double>(x[i * stride]) * std::polar(1.0, -two_pi * cycles_per_sample * i);
    return sum * (2.0 / count);
}

inline bool all_finite(const float* x, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

// Interleaves two mono signals into pairs.
inline std::vector<float> interleave(const std::vector<float>& left, const std::vector<float>& right) {
    std::vector<float> out(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return out;
}

}  // namespace effects_test
