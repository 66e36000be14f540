// Runs the effects of many channel strips side by side: the DC blockers, the compressors' gain
// smoothing and the bass boosts of all the frame's channels, one lane per channel side, all groups in
// one pass over the samples. Each of these blocks is a chain of dependent operations per side, which a
// strip at a time leaves the processor waiting on. Every lane performs exactly the operations of the
// one-strip block in the same order, and each strip's blocks run in its own effect order, so the results
// are those of channel_strip_effects bit for bit.
#pragma once

#include <cstdint>

#include "synth/channel_strip.h"
#include "synth/lane_width.h"
#include "synth/rate_constants.h"

// One strip: its state and its own n pairs, processed in place; level_left and level_right are n floats
// of scratch each for its compressor. Jobs share no buffers.
struct StripLaneJob {
    ChannelState* channel;
    float* pairs;
    float* level_left;
    float* level_right;
};

inline constexpr uint32_t max_strip_jobs = 16;

// The blocks of one width: channel_strip_effects for every job (count at most max_strip_jobs, n at most
// max_frame_length), and update_meter (meter.h) for every job: meters[j], two floats, receives the
// meter of job j's pairs.
struct StripLanes {
    void (*strips)(const StripLaneJob* jobs, uint32_t count, const RateConstants& rates, uint32_t n);
    void (*meters)(const StripLaneJob* jobs, float* const* meters, uint32_t count, uint32_t mode, uint32_t n);
};

// The build of width lanes; width must be supported (lane_width_supported).
const StripLanes& strip_lanes(uint32_t width);
