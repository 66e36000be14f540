#include "synth/oscillator.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
void render_averaged_scalar(Oscillator& osc, float* b, uint32_t n) {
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

void render_sine_scalar(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    uint32_t phase = osc.phase;
    for (uint32_t i = 0; i < n; ++i, phase += osc.increment) combine<false>(b[i], sine_sample(phase, osc.gain), ring);
    osc.phase = phase;
}

// Four samples per vector. Every lane performs the scalar operations in the same order, so the results
// are identical; the rare steps that cross the break point or the wrap are computed one by one.
typedef float v4sf __attribute__((vector_size(16)));
typedef int32_t v4si __attribute__((vector_size(16)));
typedef uint32_t v4su __attribute__((vector_size(16)));

inline v4sf splat(float x) { return v4sf{x, x, x, x}; }
inline v4su splat_u(uint32_t x) { return v4su{x, x, x, x}; }

inline v4sf blend(v4si mask, v4sf a, v4sf b) {
    return reinterpret_cast<v4sf>((reinterpret_cast<v4si>(a) & mask) | (reinterpret_cast<v4si>(b) & ~mask));
}

inline v4sf fraction4(v4su phase) {
    return __builtin_convertvector(reinterpret_cast<v4si>(phase >> 9), v4sf) * splat(1.0f / 8388608.0f);
}

inline bool any_lane(v4si mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

inline void combine4(float* b, v4sf out, bool ring) {
    v4sf x;
    std::memcpy(&x, b, sizeof x);
    x = ring ? x * out : x + out;
    std::memcpy(b, &x, sizeof x);
}

template <bool pulse>
void render_averaged(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    const float g = osc.gain;
    const uint32_t inc = osc.increment;
    const uint32_t bp = osc.break_point;
    const float f = phase_fraction(inc);
    const float k = phase_fraction(bp);
    const v4su steps = v4su{0u, inc, 2u * inc, 3u * inc};
    const v4su vinc = splat_u(inc), vbp = splat_u(bp);
    uint32_t phase = osc.phase;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4, phase += 4u * inc) {
        const v4su ph = splat_u(phase) + steps;
        const v4si below = reinterpret_cast<v4si>(ph < vbp);
        const v4si previous_below = reinterpret_cast<v4si>((ph - vinc) < vbp);
        const v4si wrapped = reinterpret_cast<v4si>(ph < vinc);
        // Flags 2, 3, 4 and 7 are the transitions: a wrap into the rising part or without a falling
        // part before it, or a crossing of the break point.
        const v4si transition = wrapped ? ~(previous_below & ~below) : (previous_below & ~below);
        v4sf out;
        if (pulse) {
            out = blend(below, splat(g), splat(-g));
        } else {
            const v4sf d = fraction4(ph) - splat(k);
            const v4sf q = (splat(2.0f) * d - splat(f)) / blend(below, splat(k), splat(1.0f - k));
            out = splat(g) * blend(below, splat(1.0f) + q, splat(1.0f) - q);
        }
        if (any_lane(transition)) {
            for (int lane = 0; lane < 4; ++lane) {
                if (!transition[lane]) continue;
                const uint32_t p = phase + static_cast<uint32_t>(lane) * inc;
                out[lane] = averaged_sample<pulse>(averaged_flags(p, inc, bp), phase_fraction(p), f, k, g);
            }
        }
        combine4(b + i, out, ring);
    }
    osc.phase = phase;
    render_averaged_scalar<pulse>(osc, b + i, n - i);
}

void render_sine(Oscillator& osc, float* b, uint32_t n) {
    const bool ring = osc.ring & 1;
    const uint32_t inc = osc.increment;
    const v4su steps = v4su{0u, inc, 2u * inc, 3u * inc};
    const v4sf g = splat(osc.gain);
    uint32_t phase = osc.phase;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4, phase += 4u * inc) {
        v4su u = splat_u(phase) + steps + splat_u(0x40000000u);
        u ^= reinterpret_cast<v4su>(reinterpret_cast<v4si>(u) >> 31);  // NOT where the top bit is set
        const v4sf t = __builtin_convertvector(reinterpret_cast<v4si>(u >> 8), v4sf) * splat(1.0f / 8388608.0f);
        const v4sf x = splat(3.14159274f) * (splat(1.0f) + t) - splat(4.71238899f);
        const v4sf x2 = x * x;
        const v4sf out =
            g * (x * (splat(1.0f) + x2 * (splat(-0.16666f) + x2 * (splat(0.0083143f) + x2 * splat(-0.00018542f)))));
        combine4(b + i, out, ring);
    }
    osc.phase = phase;
    render_sine_scalar(osc, b + i, n - i);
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

void oscillator_render_one_by_one(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a,
                                  const float* aux_b) {
    switch (osc.mode & 7) {
        case osc_triangle_saw: render_averaged_scalar<false>(osc, buffer, n); break;
        case osc_pulse: render_averaged_scalar<true>(osc, buffer, n); break;
        case osc_sine: render_sine_scalar(osc, buffer, n); break;
        default: oscillator_render(osc, buffer, n, aux_a, aux_b); break;
    }
}
