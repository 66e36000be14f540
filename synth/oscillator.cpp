/*
 * Turns a voice's parameters into phase increment, break point, gain and noise-filter
 * coefficients, then renders runs of samples into a buffer according to the mode. The periodic
 * waves go through a table of vector loops picked by lane width, while noise and the bus inputs
 * use the plain loops here. Phase, seed and filter state stay in the Oscillator between calls, so
 * each run continues the last. The note and parameters must be set before rendering.
 */
#include "synth/oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "synth/numeric.h"
#include "synth/oscillator_wave.h"
#include "synth/lane_width.h"

// Clears only the running state; mode, gain, increment and break point keep their values.
void oscillator_reset(Oscillator& osc, uint32_t seed) {
    osc.phase = 0;
    osc.noise_low = 0.0f;
    osc.noise_band = 0.0f;
    osc.noise_seed = seed;
}

void oscillator_update_increment(Oscillator& osc, const RateConstants& rate) {
    // Held at what the top pitch gives at 44,100 Hz: scaled further at a lower rate the noise filter
    // would diverge (from 1.24 at full damping); that rate and the higher ones are left as they were.
    static const float top_cutoff = pow2(10.0f * ((64.5f + 64.0f) / 128.0f - 1.0f));
    // Follows pitch alone, not the note: pitch 0 gives 2^-5 = 0.03125 at 44,100 Hz. The 64.5 in
    // the cap is transpose 128 (64) plus detune 128 (0.5).
    osc.noise_cutoff = std::min(pow2(10.0f * ((osc.pitch + 64.0f) / 128.0f - 1.0f)) * rate.rate_scale, top_cutoff);
    // A product of 2^31 or more converts to 0x80000000, i.e. an increment of half a cycle.
    osc.increment = round_to_uint32_bits(pow2((osc.note + osc.pitch - 60.0f) / 12.0f) * rate.base_increment);
}

void oscillator_set_parameters(Oscillator& osc, const float* p, const RateConstants& rate) {
    osc.mode = round_to_int32(p[0]);
    osc.ring = round_to_int32(p[1]);
    osc.pitch = (p[2] - 64.0f) + (p[3] - 64.0f) / 128.0f;
    // Must follow the pitch assignment, which it reads.
    oscillator_update_increment(osc, rate);
    osc.gain = p[5] / 128.0f;
    const float k = p[4] / 128.0f;
    // Converted at half scale to fit the signed range, then doubled: k = 0.5 gives 2^30, then
    // 2^31, half a cycle.
    osc.break_point = 2u * round_to_uint32_bits(k * 2147483648.0f);  // k = 1 wraps to 0: a falling saw
    osc.noise_damping = 1.0f - std::sqrt(k);
}

namespace oscillator_lanes_4 {
#define LANES 4
#include "synth/oscillator_lanes_impl.inc"
#undef LANES
}  // namespace oscillator_lanes_4

#ifdef SYNTH_WIDE_LANES
namespace oscillator_lanes_8 {
extern const OscillatorLanes table;  // oscillator_avx2.cpp
}
namespace oscillator_lanes_16 {
extern const OscillatorLanes table;  // oscillator_avx512.cpp
}
#endif

namespace {

// Any width without its own table falls back to four lanes. The processor is not checked here, so
// the caller must pass a supported width.
const OscillatorLanes& oscillator_lanes(uint32_t width) {
#ifdef SYNTH_WIDE_LANES
    if (width == 16) return oscillator_lanes_16::table;
    if (width == 8) return oscillator_lanes_8::table;
#endif
    (void)width;
    return oscillator_lanes_4::table;
}


using namespace oscillator_wave;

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
        // The top 23 bits map to -1 .. 1 - 2^-22; 4194304 gives 0.
        const float noise = static_cast<float>(seed >> 9) * (1.0f / 4194304.0f) - 1.0f;
        // The order matters: low takes the previous band, high the new low, and band the new high.
        low = low + cutoff * band;
        const float high = noise - damping * band - low;
        band = band + cutoff * high;
        // At damping 0 only the band-pass remains; at damping 1 the sum reduces to noise + cutoff
        // * high.
        const float out = g * (band + damping * (high + low));
        combine<false>(b[i], out, ring);
    }
    osc.phase += osc.increment * n;  // the phase runs on in every mode but the bus inputs
    osc.noise_seed = seed;
    osc.noise_low = low;
    osc.noise_band = band;
}

// Sums both channels of each stereo frame and, without ring, overwrites the buffer. Leaves the
// phase alone.
void render_bus(const Oscillator& osc, float* b, uint32_t n, const float* bus) {
    const bool ring = osc.ring & 1;
    const float g = osc.gain;
    for (uint32_t i = 0; i < n; ++i) {
        const float out = (bus[2 * i] + bus[2 * i + 1]) * g * 0.6f;
        combine<true>(b[i], out, ring);
    }
}

}  // namespace

void oscillator_render_lanes(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a, const float* aux_b,
                             uint32_t width) {
    const OscillatorLanes& vector_loops = oscillator_lanes(width);
    switch (osc.mode & 7) {
        // Leaves both buffer and phase untouched.
        case osc_off: break;
        case osc_triangle_saw: vector_loops.saw(osc, buffer, n); break;
        case osc_pulse: vector_loops.pulse(osc, buffer, n); break;
        case osc_sine: vector_loops.sine(osc, buffer, n); break;
        case osc_noise: render_noise(osc, buffer, n); break;
        case osc_fm_sine: vector_loops.fm(osc, buffer, n); break;
        case osc_aux_a: render_bus(osc, buffer, n, aux_a); break;
        case osc_aux_b: render_bus(osc, buffer, n, aux_b); break;
    }
}

void oscillator_render(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a, const float* aux_b) {
    oscillator_render_lanes(osc, buffer, n, aux_a, aux_b, lane_width_best());
}

void oscillator_render_one_by_one(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a,
                                  const float* aux_b) {
    switch (osc.mode & 7) {
        case osc_triangle_saw: render_averaged_scalar<false>(osc, buffer, n); break;
        case osc_pulse: render_averaged_scalar<true>(osc, buffer, n); break;
        case osc_sine: render_sine_scalar(osc, buffer, n); break;
        case osc_fm_sine: render_fm_scalar(osc, buffer, n); break;
        // Off, noise and the bus inputs have no vector loops, so the normal path already serves as
        // their reference.
        default: oscillator_render(osc, buffer, n, aux_a, aux_b); break;
    }
}
