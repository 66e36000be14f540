// Level meters of a channel or the main mix, from one frame of interleaved pairs.
#pragma once

#include <cstdint>

// mode 0: peak with a per-sample decay (0.99989998, the float nearest 0.9999) that runs on across
// frames; otherwise the mean square of the frame per side (no square root).
void update_meter(float meter[2], uint32_t mode, const float* pairs, uint32_t n);

struct SynthChannelLevels;
// Adds one frame of channel c's pairs times gain (what the channel adds to the main mix) into the
// levels: peak, sum of squares, values at the limit.
void add_channel_levels(SynthChannelLevels& levels, int32_t channel, const float* pairs, float gain, uint32_t n);
