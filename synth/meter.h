// Level meters of a channel or the main mix, from one frame of interleaved pairs.
#pragma once

#include <cstdint>

// mode 0: peak with a per-sample decay (0.99989998, the float nearest 0.9999) that runs on across
// frames; otherwise the mean square of the frame per side (no square root).
void update_meter(float meter[2], uint32_t mode, const float* pairs, uint32_t n);

struct SynthChannelLevels;
inline constexpr uint32_t synth_levels_channels = 16;
struct ChannelLevelsInput {
    int32_t channel;
    const float* pairs;
    float gain;
};
// Adds one frame of each channel's pairs times its gain (what the channel adds to the main mix)
// into the levels: peak, sum of squares, values at the limit. At most 16 inputs, each channel once.
void add_channel_levels(SynthChannelLevels& levels, const ChannelLevelsInput* inputs, uint32_t count, uint32_t n);
