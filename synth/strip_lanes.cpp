#include "synth/strip_lanes.h"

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
}  // namespace strip_lanes_8
#endif

void channel_strips_run_lanes(const StripLaneJob* jobs, uint32_t count, const RateConstants& rates, uint32_t n,
                              uint32_t width) {
#if defined(__x86_64__) || defined(__i386__)
    if (width == 8) return strip_lanes_8::run_strips(jobs, count, rates, n);
#endif
    (void)width;
    strip_lanes_4::run_strips(jobs, count, rates, n);
}
