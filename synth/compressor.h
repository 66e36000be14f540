// Stereo lookahead compressor with peak or RMS detection, linked (mid signal) or independent sides,
// attack/release smoothing of the gain and optional make-up gain. One per channel strip, one on the mix.
#pragma once

#include <cstdint>

inline constexpr uint32_t compressor_lookahead_capacity = 5700;  // pairs; L + 1 <= 5,646 are used
inline constexpr uint32_t compressor_rms_length = 8192;          // pairs of squared inputs
inline constexpr float compressor_peak_decay = 0.99980003f;       // the float nearest 0.9998, per sample

struct Compressor {
    int32_t mode_index;           // 0 peak linked, 1 RMS linked, 2 peak independent, 3 RMS independent; bit 2 set: off
    int32_t previous_mode_index;  // detects mode changes
    float inverse_threshold;      // 1 / T
    float ratio;                  // 0 .. 1
    float output_gain;
    float attack;                 // smoothing coefficients
    float release;
    int32_t lookahead;            // L in samples
    uint32_t delay_index;         // 0 .. L
    float gain[2];                // current gain, left and right
    float peak[2];                // peak detectors (linked modes use [0])
    uint32_t rms_index;           // 0 .. 8,191
    float rms_sum[2];             // linked modes use [0]
    float lookahead_line[compressor_lookahead_capacity][2];  // input * inverse threshold
    float rms_history[compressor_rms_length][2];            // squared inputs (linked modes use [j][0])
};

// Mode index 2 and every other field 0, settings included: until it is set, the compressor outputs silence.
void compressor_reset(Compressor& compressor);

// p points at the nine parameters (channel parameters 20..28 or global parameters 13..21), each 0..128:
// p[0] mode (0 off, 1 peak, 2 RMS), p[1] stereo (0 linked, 1 independent), p[2] auto gain (nonzero:
// make-up gain 1/T), p[3] lookahead (int(p * 44.1) samples at any rate), p[4] threshold
// (T = 8 * 2^(10 * (p/128 - 1))), p[5] ratio (p/128), p[6] attack, p[7] release, p[8] output gain
// (2^((p - 64) / 16)). A change of mode index clears the detectors and sets both gains to 1.
void compressor_set_parameters(Compressor& compressor, const float* p);

// n interleaved pairs in place (n at most max_frame_length). level_left and level_right are scratch of
// n floats each (the two voice buffers). When off, returns at once: the signal passes undelayed.
void compressor_process(Compressor& compressor, float* pairs, uint32_t n, float* level_left, float* level_right);

// The two halves of compressor_process, for running many compressors side by side (strip lanes):
// detect fills the two level buffers from the pairs and keeps the detectors' state. The lanes then
// turn the levels into smoothed gains (updating gain[]), and apply_gains runs the lookahead delay and
// applies those gains, sample = delayed x output gain x gain (n at most max_frame_length).
void compressor_detect(Compressor& compressor, const float* pairs, uint32_t n, float* level_left, float* level_right);
void compressor_apply_gains(Compressor& compressor, float* pairs, uint32_t n, const float* gain_left,
                            const float* gain_right);
