// The short mix report printed after a render: per sounding channel its peak, RMS and clipped
// samples (from a render of that channel alone), and for the mix its integrated loudness, loudness
// range and true peak, measured by libebur128.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "studio/offline_render.h"

struct Loudness {
    bool measured = false;  // false when the build has no loudness meter
    double integrated_lufs = -200.0;
    double range_lu = 0.0;
    double true_peak_dbtp = -200.0;
};

Loudness measure_loudness(const std::vector<int16_t>& pcm, uint32_t sample_rate);

struct ChannelLevels {
    uint32_t channel;  // 1 to 16
    Levels levels;
};

std::string mix_report(const std::vector<ChannelLevels>& channels, const Levels& mix, const Loudness& loudness);
