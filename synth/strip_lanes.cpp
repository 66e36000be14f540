/*
 * Compiles the shared lane code at width 4 and hands out the function table for a requested width:
 * the 16- or 8-lane one when SYNTH_WIDE_LANES is defined, the four-lane one for every other
 * request.
 */
#include "synth/strip_lanes.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "synth/numeric.h"
#include "synth/voice_lanes.h"

namespace strip_lanes_4 {
#define LANES 4
#include "synth/strip_lanes_impl.inc"
#undef LANES
}  // namespace strip_lanes_4

#ifdef SYNTH_WIDE_LANES
namespace strip_lanes_8 {
extern const StripLanes table;  // strip_lanes_avx2.cpp
}
namespace strip_lanes_16 {
extern const StripLanes table;  // strip_lanes_avx512.cpp
}
#endif

const StripLanes& strip_lanes(uint32_t width) {
#ifdef SYNTH_WIDE_LANES
    if (width == 16) return strip_lanes_16::table;
    if (width == 8) return strip_lanes_8::table;
#endif
    (void)width;
    return strip_lanes_4::table;
}
