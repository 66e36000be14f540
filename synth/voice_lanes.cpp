#include "synth/voice_lanes.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "synth/numeric.h"
#include "synth/rate_constants.h"

namespace voice_lanes_4 {
#define LANES 4
#include "synth/voice_lanes_impl.inc"
#undef LANES
}  // namespace voice_lanes_4

#if defined(__x86_64__) || defined(__i386__)
// Eight lanes with AVX2 when the processor has it (voice_lanes_avx2.cpp).
namespace voice_lanes_8 {
void run_filters(const FilterLaneJob* jobs, uint32_t count, uint32_t n);
void run_filter_passes(const FilterLanePass* passes, uint32_t pass_count, uint32_t n);
void run_dc(const DcLaneJob* jobs, uint32_t count, float pole, uint32_t n);
void run_noise(const NoiseLaneJob* jobs, uint32_t count, uint32_t n);
void run_mix_gains(const MixLaneJob* jobs, uint32_t count, uint32_t n);
void run_dc_mix(const DcMixLaneJob* jobs, uint32_t count, float pole, uint32_t n);
void run_shape(Distortion& distortion, float* buffer, uint32_t n);
void add_into_channel(const float* left, const float* right, float* channel, uint32_t n);
}  // namespace voice_lanes_8

#define SYNTH_HAS_EIGHT_LANES 1
#endif

void voice_filters_run_lanes(const FilterLaneJob* jobs, uint32_t count, uint32_t n, uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::run_filters(jobs, count, n);
#endif
    (void)width;
    voice_lanes_4::run_filters(jobs, count, n);
}

void voice_filter_passes_run_lanes(const FilterLanePass* passes, uint32_t pass_count, uint32_t n, uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::run_filter_passes(passes, pass_count, n);
#endif
    (void)width;
    voice_lanes_4::run_filter_passes(passes, pass_count, n);
}

void dc_blockers_run_lanes(const DcLaneJob* jobs, uint32_t count, float pole, uint32_t n, uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::run_dc(jobs, count, pole, n);
#endif
    (void)width;
    voice_lanes_4::run_dc(jobs, count, pole, n);
}

void noise_oscillators_run_lanes(const NoiseLaneJob* jobs, uint32_t count, uint32_t n, uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::run_noise(jobs, count, n);
#endif
    (void)width;
    voice_lanes_4::run_noise(jobs, count, n);
}

void voice_mix_gains_run_lanes(const MixLaneJob* jobs, uint32_t count, uint32_t n, uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::run_mix_gains(jobs, count, n);
#endif
    (void)width;
    voice_lanes_4::run_mix_gains(jobs, count, n);
}

void voice_dc_mix_run_lanes(const DcMixLaneJob* jobs, uint32_t count, float pole, uint32_t n, uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::run_dc_mix(jobs, count, pole, n);
#endif
    (void)width;
    voice_lanes_4::run_dc_mix(jobs, count, pole, n);
}

void voice_distortion_run_lanes(Distortion& distortion, float* buffer, uint32_t n, uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::run_shape(distortion, buffer, n);
#endif
    (void)width;
    voice_lanes_4::run_shape(distortion, buffer, n);
}

void voice_add_into_channel_run_lanes(const float* left, const float* right, float* channel, uint32_t n,
                                      uint32_t width) {
#ifdef SYNTH_HAS_EIGHT_LANES
    if (width == 8) return voice_lanes_8::add_into_channel(left, right, channel, n);
#endif
    (void)width;
    voice_lanes_4::add_into_channel(left, right, channel, n);
}
