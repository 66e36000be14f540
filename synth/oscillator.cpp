#include "synth/oscillator.h"

#include <cmath>

#include "synth/numeric.h"

void oscillator_reset(Oscillator& osc, uint32_t seed) {
    osc.phase = 0;
    osc.noise_low = 0.0f;
    osc.noise_band = 0.0f;
    osc.noise_seed = seed;
}

void oscillator_update_increment(Oscillator& osc, const RateConstants& rate) {
    osc.noise_cutoff = pow2(10.0f * ((osc.pitch + 64.0f) / 128.0f - 1.0f)) * rate.rate_scale;
    // A product of 2^31 or more converts to 0x80000000, i.e. an increment of half a cycle.
    osc.increment = round_to_uint32_bits(pow2((osc.note + osc.pitch - 60.0f) / 12.0f) * rate.base_increment);
}

void oscillator_set_parameters(Oscillator& osc, const float* p, const RateConstants& rate) {
    osc.mode = round_to_int32(p[0]);
    osc.ring = round_to_int32(p[1]);
    osc.pitch = (p[2] - 64.0f) + (p[3] - 64.0f) / 128.0f;
    oscillator_update_increment(osc, rate);
    osc.gain = p[5] / 128.0f;
    const float k = p[4] / 128.0f;
    osc.break_point = 2u * round_to_uint32_bits(k * 2147483648.0f);  // k = 1 wraps to 0: a falling saw
    osc.noise_damping = 1.0f - std::sqrt(k);
}

namespace {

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
// bit 1 the phase wrapped during the last step, bit 0 the current phase below the break point.
template <bool pulse>
void render_averaged(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    const float g = osc.gain;
    const uint32_t bp = osc.break_point;
    const uint32_t inc = osc.increment;
    const float f = phase_fraction(inc);
    const float k = phase_fraction(bp);
    uint32_t phase = osc.phase;
    const uint32_t previous = phase - inc;
    uint32_t flags = (previous < bp ? 4u : 0u) | (phase < inc ? 2u : 0u);
    for (uint32_t i = 0; i < n; ++i) {
        flags |= phase < bp ? 1u : 0u;
        const float p = phase_fraction(phase);
        float out;
        if (pulse) {
            switch (flags) {
                case 0: case 6: out = -g; break;
                case 1: case 5: out = g; break;
                case 2: out = 2.0f * k * g / f - g; break;
                case 3: out = 2.0f * p * g / f - g; break;
                case 4: out = 2.0f * (k - p) * g / f + g; break;
                default: out = (2.0f * k - 2.0f) * g / f + g; break;  // 7
            }
        } else {
            const float d = p - k;
            switch (flags) {
                case 0: case 6: out = g * (1.0f - (2.0f * d - f) / (1.0f - k)); break;
                case 1: case 5: out = g * (1.0f + (2.0f * d - f) / k); break;
                case 2: {
                    const float x = (1.0f - f) * (2.0f * d + 1.0f - f);
                    out = g - (g - x * g / (1.0f - k)) / f;
                    break;
                }
                case 3: {
                    const float e = 1.0f + d - f;
                    out = g - (g - e * e * g / (1.0f - k) - d * d * g / k) / f;
                    break;
                }
                case 4: {
                    const float e = d - f;
                    out = g - (d * d * g / (1.0f - k) + e * e * g / k) / f;
                    break;
                }
                default: {  // 7
                    const float x = (1.0f - f) * (2.0f * d + 1.0f - f);
                    out = g - (g + x * g / k) / f;
                    break;
                }
            }
        }
        combine<false>(b[i], out, ring);
        const uint32_t next = phase + inc;
        const uint32_t carry = next < phase ? 1u : 0u;
        phase = next;
        flags = ((flags & 1u) << 2) | (carry << 1);
    }
    osc.phase = phase;
}

void render_sine(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    const float g = osc.gain;
    uint32_t phase = osc.phase;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t u = phase + 0x40000000u;
        if (u & 0x80000000u) u = ~u;
        const float t = static_cast<float>(u >> 8) * (1.0f / 8388608.0f);
        const float x = 3.14159274f * (1.0f + t) - 4.71238899f;
        const float x2 = x * x;
        const float out = g * (x * (1.0f + x2 * (-0.16666f + x2 * (0.0083143f + x2 * -0.00018542f))));
        combine<false>(b[i], out, ring);
        phase += osc.increment;
    }
    osc.phase = phase;
}

void render_noise(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    const float g = osc.gain;
    const float cutoff = osc.noise_cutoff;
    const float damping = osc.noise_damping;
    uint32_t seed = osc.noise_seed;
    float low = osc.noise_low;
    float band = osc.noise_band;
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 0x0BB38435u + 0x3619636Bu;
        const float noise = static_cast<float>(seed >> 9) * (1.0f / 4194304.0f) - 1.0f;
        low = low + cutoff * band;
        const float high = noise - damping * band - low;
        band = band + cutoff * high;
        const float out = g * (band + damping * (high + low));
        combine<false>(b[i], out, ring);
    }
    osc.phase += osc.increment * n;  // the phase runs on in every mode but the bus inputs
    osc.noise_seed = seed;
    osc.noise_low = low;
    osc.noise_band = band;
}

void render_fm(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    const float g = osc.gain;
    uint32_t phase = osc.phase;
    for (uint32_t i = 0; i < n; ++i) {
        const float m = b[i];
        const float out = g * fast_sine(6.28318548f * (1.0f + phase_fraction(phase) + 2.0f * m));
        combine<true>(b[i], out, ring);
        phase += osc.increment;
    }
    osc.phase = phase;
}

void render_bus(const Oscillator& osc, float* b, uint32_t n, const float* bus) {
    const bool ring = osc.ring & 1;
    const float g = osc.gain;
    for (uint32_t i = 0; i < n; ++i) {
        const float out = (bus[2 * i] + bus[2 * i + 1]) * g * 0.6f;
        combine<true>(b[i], out, ring);
    }
}

}  // namespace

void oscillator_render(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a, const float* aux_b) {
    switch (osc.mode & 7) {
        case osc_off: break;
        case osc_triangle_saw: render_averaged<false>(osc, buffer, n); break;
        case osc_pulse: render_averaged<true>(osc, buffer, n); break;
        case osc_sine: render_sine(osc, buffer, n); break;
        case osc_noise: render_noise(osc, buffer, n); break;
        case osc_fm_sine: render_fm(osc, buffer, n); break;
        case osc_aux_a: render_bus(osc, buffer, n, aux_a); break;
        case osc_aux_b: render_bus(osc, buffer, n, aux_b); break;
    }
}
