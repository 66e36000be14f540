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

// A click: a step in a quiet passage. Per side, a second difference (x[n] - 2 x[n-1] + x[n-2], full
// scale 1) larger than `ratio` times the RMS of the second difference over the 100 ms around it and
// than `floor`, where the side's own RMS over those 100 ms is below `quiet_dbfs`. Sustained sound,
// however bright, keeps its second difference near its RMS; a voice stolen or restarted mid-wave
// stands out of it.
struct Click {
    size_t sample = 0;
    int side = 0;  // 0 left, 1 right
    double second_difference = 0, local_step_rms = 0, local_rms = 0;
};
std::vector<Click> find_clicks(const WavData& wav, double ratio = 12, double floor = 0.003, double quiet_dbfs = -30);

// Values (either side) at or beyond the output limit.
size_t count_limited_values(const WavData& wav);

struct Loudness {
    bool ok = false;
    double integrated_lufs = 0, true_peak_dbtp = 0;
    std::string error;
};
// Runs "ffmpeg -i FILE -af ebur128=peak=true -f null -" and reads its summary.
Loudness measure_loudness(const std::string& wav_path);
