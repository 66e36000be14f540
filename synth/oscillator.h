// Voice oscillator: band-limited triangle/saw and pulse (exact averages of the ideal wave over each
// sample step), sine, filtered noise, FM sine on the buffer's content, and the two aux-bus inputs.
#pragma once

#include <cstdint>

#include "synth/rate_constants.h"

enum OscillatorMode : int32_t {
    osc_off = 0,
    osc_triangle_saw = 1,
    osc_pulse = 2,
    osc_sine = 3,
    osc_noise = 4,
    osc_fm_sine = 5,
    osc_aux_a = 6,
    osc_aux_b = 7,
};

struct Oscillator {
    int32_t mode;          // 0..7, low 3 bits used
    int32_t ring;          // bit 0: multiply into the buffer
    uint32_t phase;        // 2^32 is one cycle
    uint32_t increment;    // phase step per sample
    uint32_t break_point;  // triangle/saw peak and pulse width, as a phase
    float noise_cutoff;
    float noise_damping;
    uint32_t noise_seed;
    float gain;
    float noise_low;
    float noise_band;
    float note;   // key + voice transpose, semitones
    float pitch;  // oscillator transpose + detune, semitones
};

// Noise seeds of oscillators 1, 2 and 3.
inline constexpr uint32_t oscillator_seeds[3] = {0xDEADBEEFu, 0xBAADF00Du, 0xD3ADC0DEu};

void oscillator_reset(Oscillator& osc, uint32_t seed);

// p points at the oscillator's six parameters (mode, ring, transpose, detune, colour, volume), each
// 0.0 .. 128.0. Uses osc.note, which the caller sets first.
void oscillator_set_parameters(Oscillator& osc, const float* p, const RateConstants& rate);

// Phase increment and noise cutoff from note and pitch (also run at note start).
void oscillator_update_increment(Oscillator& osc, const RateConstants& rate);

// Writes n samples into buffer by the oscillator's mode (adds, multiplies or replaces). aux_a and
// aux_b are the interleaved stereo aux buses of the current frame.
void oscillator_render(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a, const float* aux_b);

// oscillator_render with the vector loops of the given width (a supported one, lane_width.h).
void oscillator_render_lanes(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a, const float* aux_b,
                             uint32_t width);

// The same one sample at a time, without the vector loops that oscillator_render uses for the
// triangle/saw, pulse, sine and FM sine: the reference those loops must match bit for bit.
void oscillator_render_one_by_one(Oscillator& osc, float* buffer, uint32_t n, const float* aux_a,
                                  const float* aux_b);
