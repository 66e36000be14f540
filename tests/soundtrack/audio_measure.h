// Measurements of a rendered soundtrack: level per bar (RMS, peak, and the RMS of a low, a mid and
// a high band), samples at the output limit, and loudness and true peak through ffmpeg's ebur128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/wav_file.h"

inline constexpr double band_low_hz = 150.0;   // below: kick, bass
inline constexpr double band_high_hz = 4000.0; // above: hats, cymbals, air
inline constexpr int output_limit = 32600;     // the audio output clamps to this

struct SpanLevel {
    double rms_db = -200, peak_db = -200;            // dBFS of the louder side's values
    double low_db = -200, mid_db = -200, high_db = -200;  // band RMS of the mid signal (L+R)/2
};

// Levels of consecutive spans of `span` stereo samples (the last one may be shorter).
std::vector<SpanLevel> measure_spans(const WavData& wav, size_t span);
// The levels of stereo samples [first, first + count) taken together.
SpanLevel measure_range(const WavData& wav, size_t first, size_t count);

// Values (either side) at or beyond the output limit.
size_t count_limited_values(const WavData& wav);

struct Loudness {
    bool ok = false;
    double integrated_lufs = 0, true_peak_dbtp = 0;
    std::string error;
};
// Runs "ffmpeg -i FILE -af ebur128=peak=true -f null -" and reads its summary.
Loudness measure_loudness(const std::string& wav_path);
