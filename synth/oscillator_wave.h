// The waves of the oscillators one sample at a time: the reference for the vector loops
// (oscillator_lanes_impl.inc) and their tails. Internal to the oscillator files.
#pragma once

#include <cstdint>

#include "synth/numeric.h"
#include "synth/oscillator.h"

namespace oscillator_wave {

// Combines one output sample into the buffer: modes 1-4 add, 5-7 replace, ring multiplies.
template <bool replace>
inline void combine(float& b, float out, bool ring) {
    if (ring)
        b = b * out;
    else if (replace)
        b = out;
    else
        b = b + out;
}

// Triangle/saw and pulse share the flag bookkeeping: bit 2 previous phase below the break point,
// bit 1 the phase wrapped during the last step, bit 0 the current phase below the break point. Each
// depends only on the current phase: the previous one is phase - increment, and the step wrapped when
// the phase is below the increment (for the first sample of a frame: that subtraction borrows).
inline uint32_t averaged_flags(uint32_t phase, uint32_t increment, uint32_t break_point) {
    return ((phase - increment) < break_point ? 4u : 0u) | (phase < increment ? 2u : 0u) |
           (phase < break_point ? 1u : 0u);
}

// The average of the ideal wave over the step ending at phase fraction p (increment f, break point k).
template <bool pulse>
inline float averaged_sample(uint32_t flags, float p, float f, float k, float g) {
    if (pulse) {
        switch (flags) {
            case 0: case 6: return -g;
            case 1: case 5: return g;
            case 2: return 2.0f * k * g / f - g;
            case 3: return 2.0f * p * g / f - g;
            case 4: return 2.0f * (k - p) * g / f + g;
            default: return (2.0f * k - 2.0f) * g / f + g;  // 7
        }
    }
    const float d = p - k;
    switch (flags) {
        case 0: case 6: return g * (1.0f - (2.0f * d - f) / (1.0f - k));  // falling part only
        case 1: case 5: return g * (1.0f + (2.0f * d - f) / k);           // rising part only
        case 2: {  // falling, wrap, rising, peak, falling
            const float x = (1.0f - f) * (2.0f * d + 1.0f - f);
            return g - (g - x * g / (1.0f - k)) / f;
        }
        case 3: {  // falling, wrap, rising
            const float e = 1.0f + d - f;
            return g - (g - e * e * g / (1.0f - k) - d * d * g / k) / f;
        }
        case 4: {  // rising, peak, falling
            const float e = d - f;
            return g - (d * d * g / (1.0f - k) + e * e * g / k) / f;
        }
        default: {  // 7: rising, peak, falling, wrap, rising
            const float x = (1.0f - f) * (2.0f * d + 1.0f - f);
            return g - (g + x * g / k) / f;
        }
    }
}

inline float sine_sample(uint32_t phase, float g) {
    uint32_t u = phase + 0x40000000u;
    if (u & 0x80000000u) u = ~u;
    const float t = static_cast<float>(u >> 8) * (1.0f / 8388608.0f);
    const float x = 3.14159274f * (1.0f + t) - 4.71238899f;
    const float x2 = x * x;
    return g * (x * (1.0f + x2 * (-0.16666f + x2 * (0.0083143f + x2 * -0.00018542f))));
}

// One sample at a time: the reference for the vector loops below, and their tail.
template <bool pulse>
inline void render_averaged_scalar(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    const float f = phase_fraction(osc.increment);
    const float k = phase_fraction(osc.break_point);
    uint32_t phase = osc.phase;
    for (uint32_t i = 0; i < n; ++i, phase += osc.increment) {
        const uint32_t flags = averaged_flags(phase, osc.increment, osc.break_point);
        combine<false>(b[i], averaged_sample<pulse>(flags, phase_fraction(phase), f, k, osc.gain), ring);
    }
    osc.phase = phase;
}

inline void render_sine_scalar(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    uint32_t phase = osc.phase;
    for (uint32_t i = 0; i < n; ++i, phase += osc.increment) combine<false>(b[i], sine_sample(phase, osc.gain), ring);
    osc.phase = phase;
}

inline void render_fm_scalar(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    uint32_t phase = osc.phase;
    for (uint32_t i = 0; i < n; ++i, phase += osc.increment) {
        const float out = osc.gain * fast_sine(6.28318548f * (1.0f + phase_fraction(phase) + 2.0f * b[i]));
        combine<true>(b[i], out, ring);
    }
    osc.phase = phase;
}

}  // namespace oscillator_wave

// The vector loops of one width (oscillator_lanes_impl.inc), each with the one-at-a-time loop above as
// its reference.
struct OscillatorLanes {
    void (*saw)(Oscillator& osc, float* b, uint32_t n);
    void (*pulse)(Oscillator& osc, float* b, uint32_t n);
    void (*sine)(Oscillator& osc, float* b, uint32_t n);
    void (*fm)(Oscillator& osc, float* b, uint32_t n);
};
