/*
 * Turns seven parameters into a fixed-point phase ramp and, once per frame, shapes that ramp into
 * one modulation value. Setting parameters leaves phase and seed alone, so a running LFO continues
 * through changes. Each step computes its output before advancing the phase.
 */
#include "synth/lfo.h"

#include "synth/numeric.h"

void lfo_set_parameters(Lfo& lfo, const float* p) {
    lfo.mode = round_to_int32(p[0]);
    lfo.key_sync = round_to_int32(p[1]);
    lfo.envelope_mode = round_to_int32(p[2]);
    // 128 steps by 2^30, four frames per cycle; 0 steps by 2^20, 4,096 frames per cycle.
    lfo.rate = round_to_uint32_bits(pow2(10.0f * (p[3] / 128.0f - 1.0f)) * 1073741824.0f);
    lfo.start_phase = 2u * round_to_uint32_bits(p[4] / 128.0f * 2147483648.0f);
    const int32_t polarity = round_to_int32(p[5]);
    const float amplify = p[6];
    lfo.scale = polarity == 1 ? -amplify : amplify;
    // Polarity 2 centres the 0 .. 1 wave on zero.
    lfo.offset = polarity == 2 ? -amplify / 2.0f : 0.0f;
}

void lfo_reset(Lfo& lfo, uint32_t seed) {
    lfo.phase = 0;
    lfo.last_phase = 0;
    lfo.seed = seed;
}

void lfo_key_on(Lfo& lfo) {
    if (lfo.key_sync) {
        lfo.phase = lfo.start_phase;
        // start_phase is even, hence below this value, so the next step sees a wrap and draws.
        lfo.last_phase = 0xFFFFFFFFu;
    }
}

void lfo_step(Lfo& lfo) {
    const uint32_t phase = lfo.phase;
    float wave;
    switch (lfo.mode & 7) {
        case lfo_triangle: {
            uint32_t u = phase * 2u;
            if (phase & 0x80000000u) u = ~u;
            wave = phase_fraction(u);
            break;
        }
        case lfo_square:
            wave = (phase & 0x80000000u) ? phase_fraction(0xFFFFFFFFu) : 0.0f;
            break;
        case lfo_sine:
            wave = 0.5f + 0.5f * fast_sine(6.28318548f * phase_fraction(phase));
            break;
        case lfo_sample_hold:
            if (phase < lfo.last_phase) lfo.seed = lfo.seed * 0x0BB38435u + 0x3619636Bu;
            lfo.last_phase = phase;
            wave = phase_fraction(lfo.seed);
            break;
        default:  // saw: modes 0 and 5 to 7
            wave = phase_fraction(phase);
            break;
    }
    lfo.output = wave * lfo.scale + lfo.offset;
    const uint32_t next = phase + lfo.rate;
    // Envelope mode pins a wrapped phase at the top, where each later step wraps and is pinned
    // again.
    lfo.phase = (next < phase && lfo.envelope_mode) ? 0xFFFFFFFFu : next;
}
