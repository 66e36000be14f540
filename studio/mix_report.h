// The short mix report printed after a render: per sounding channel its peak, RMS and clipped
// samples (of what the channel adds to the mix before the main effects, metered as the mix renders), and for the mix its integrated loudness, loudness
// range and true peak, measured by libebur128.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "studio/offline_render.h"
#include "studio/true_peak_meter.h"

struct Loudness {
    bool measured = false;  // false when the build has no loudness meter
    double integrated_lufs = -200.0;
    double range_lu = 0.0;
    double true_peak_dbtp = -200.0;
};

// The loudness of stereo 16-bit sound added a chunk at a time.
// Loudness and range from one libebur128 state; the true peak from another that sees only the
// stretches that can raise it (studio/true_peak_meter.h).
struct LoudnessMeter {
    void* state = nullptr;  // the meter's own state; null in a build without it
    TruePeakMeter true_peak;
};
void loudness_meter_open(LoudnessMeter& meter, uint32_t sample_rate);
void loudness_meter_add(LoudnessMeter& meter, const int16_t* pcm, size_t values);
// Measures what was added and frees the meter.
Loudness loudness_meter_finish(LoudnessMeter& meter);

Loudness measure_loudness(const std::vector<int16_t>& pcm, uint32_t sample_rate);

struct ChannelLevels {
    uint32_t channel;  // 1 to 16
    Levels levels;
};

std::string mix_report(const std::vector<ChannelLevels>& channels, const Levels& mix, const Loudness& loudness);
