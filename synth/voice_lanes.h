// Runs the voice filters and DC blockers of many voices side by side, one voice per lane and all groups
// within one pass over the samples. Each of these blocks is one long chain of dependent operations per
// voice, so a voice at a time leaves the processor waiting on latency; side by side the voices' chains
// overlap. Every lane performs exactly the operations of voice_filter_process and dc_blocker_process in
// the same order, so the results are identical bit for bit at every width (lane_width.h).
#pragma once

#include <cstdint>

#include "synth/dc_blocker.h"
#include "synth/lane_width.h"
#include "synth/oscillator.h"
#include "synth/voice.h"
#include "synth/voice_filter.h"

// One filter pass: n samples from in to out (may be the same buffer), stride 1.
struct FilterLaneJob {
    VoiceFilter* filter;
    const float* in;
    float* out;
};

// One DC blocker pass over n samples in place.
struct DcLaneJob {
    DcBlocker* blocker;
    float* buffer;
};

inline constexpr uint32_t max_lane_jobs = 64;
inline constexpr uint32_t max_passes = 4;

// Several filter passes, one after the other: a pass may read what an earlier pass has written (the
// serial second filter reads the first's output; the parallel second filter reads the oscillators' sum
// before the first filter replaces it). Within a pass jobs share no buffers. At most max_passes passes,
// each of at most max_lane_jobs jobs.
struct FilterLanePass {
    const FilterLaneJob* jobs;
    uint32_t count;
};

// One noise oscillator (mode 4) rendering n samples into its voice's buffer (adding, or multiplying
// with the ring bit). The state-variable step of the noise filter is a chain like the voice filters'.
struct NoiseLaneJob {
    Oscillator* osc;
    float* buffer;
};

// dc_blocker_process and then the volume ramp of voice_mix for each job in one pass: buffer holds the
// voice's output before its DC blocker and receives y x the ramped volume, y the DC blocker's output;
// the voice's current volume ends where voice_mix leaves it. pan_into_channel completes voice_mix.
struct DcRampLaneJob {
    DcBlocker* blocker;
    VoiceState* voice;
    float* buffer;
};

// The blocks of one width. Every call runs n samples (at most max_frame_length) of count jobs (at most
// max_lane_jobs) that share no buffers: each reads and writes only its own.
struct VoiceLanes {
    void (*filters)(const FilterLaneJob* jobs, uint32_t count, uint32_t n);
    void (*filter_passes)(const FilterLanePass* passes, uint32_t pass_count, uint32_t n);
    void (*dc_blockers)(const DcLaneJob* jobs, uint32_t count, float pole, uint32_t n);
    void (*noise_oscillators)(const NoiseLaneJob* jobs, uint32_t count, uint32_t n);
    void (*dc_ramp)(const DcRampLaneJob* jobs, uint32_t count, float pole, uint32_t n);
    // distortion_process for a voice, with the overdrive and clip modes computed a vector at a time.
    void (*distortion)(Distortion& distortion, float* buffer, uint32_t n);
    // The rest of voice_mix: n ramped samples of a voice (as dc_ramp leaves them) panned and added into
    // the channel's n interleaved pairs; the channel adds its voices in voice order, as voice_mix does.
    void (*pan_into_channel)(const float* ramped, float pan_left, float pan_right, float* channel, uint32_t n);
};

// The build of width lanes; width must be supported (lane_width_supported).
const VoiceLanes& voice_lanes(uint32_t width = lane_width_best());
