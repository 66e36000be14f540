/*
 * Compiles the shared strip code with four lanes and sends each call to that build or to the
 * eight-lane one. The lane count is fixed when the include is compiled, so each width needs its
 * own namespace to keep the two sets of functions apart.
 */
#include "synth/strip_lanes.h"

#include <cstring>

#include "synth/numeric.h"
#include "synth/voice_lanes.h"

namespace strip_lanes_4 {
#define LANES 4
#include "synth/strip_lanes_impl.inc"
#undef LANES
}  // namespace strip_lanes_4

#if defined(__x86_64__) || defined(__i386__)
// Eight lanes with AVX2 (strip_lanes_avx2.cpp), chosen by the caller through lane_width_best.
namespace strip_lanes_8 {
void run_strips(const StripLaneJob* jobs, uint32_t count, const RateConstants& rates, uint32_t n);
void run_meters(const StripLaneJob* jobs, float* const* meters, uint32_t count, uint32_t mode, uint32_t n);
}  // namespace strip_lanes_8
#endif

void channel_strips_run_lanes(const StripLaneJob* jobs, uint32_t count, const RateConstants& rates, uint32_t n,
                              uint32_t width) {
#if defined(__x86_64__) || defined(__i386__)
    // Any width other than 8 falls through to four lanes, and on other processors even 8 does. The
    // results are the same either way.
    if (width == 8) return strip_lanes_8::run_strips(jobs, count, rates, n);
#endif
    (void)width;
    strip_lanes_4::run_strips(jobs, count, rates, n);
}

void channel_meters_run_lanes(const StripLaneJob* jobs, float* const* meters, uint32_t count, uint32_t mode,
                              uint32_t n, uint32_t width) {
#if defined(__x86_64__) || defined(__i386__)
    if (width == 8) return strip_lanes_8::run_meters(jobs, meters, count, mode, n);
#endif
    (void)width;
    strip_lanes_4::run_meters(jobs, meters, count, mode, n);
}
