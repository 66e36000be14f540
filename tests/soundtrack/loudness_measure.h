// Loudness of any stretch of a rendered soundtrack: K-weighted, gated programme loudness (400 ms
// blocks every 100 ms, absolute gate -70 LUFS, relative gate -10 LU), the louder momentary value,
// and the true peak found by 4x oversampling.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/wav_file.h"

// K-weighted power of the whole file in slices of 10 ms (441 stereo samples at 44,100 Hz), so that
// bars (192 slices) and 400 ms blocks (40 slices) both fall on slice bounds.
struct LoudnessTrack {
    size_t slice_samples = 0;
    std::vector<double> power;  // sum over the slice of left² + right², K-weighted
};

LoudnessTrack loudness_track(const WavData& wav);

// Gated loudness (LUFS) of stereo samples [first, first + count); -200 where every block is silent.
double gated_loudness(const LoudnessTrack& track, size_t first, size_t count);
// Gated loudness of every run of `length` spans of `span` samples, by its first span, for as many runs
// as fit in `spans` spans.
std::vector<double> window_loudness(const LoudnessTrack& track, size_t span, size_t length, size_t spans);
// The loudest 400 ms block (momentary loudness, LUFS) within [first, first + count).
double max_momentary(const LoudnessTrack& track, size_t first, size_t count);

// The highest absolute value of either side after 4x oversampling (a windowed-sinc interpolator),
// in dB relative to full scale.
double true_peak_dbtp(const WavData& wav);
