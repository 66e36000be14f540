/*
 * Builds the four-lane table from the shared implementation and returns, per call, the table for a
 * requested width.
 */
#include "synth/voice_lanes.h"

#include <cstring>
#include <utility>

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

#ifdef SYNTH_WIDE_LANES
namespace voice_lanes_8 {
extern const VoiceLanes table;  // voice_lanes_avx2.cpp
}
namespace voice_lanes_16 {
extern const VoiceLanes table;  // voice_lanes_avx512.cpp
}
#endif

const VoiceLanes& voice_lanes(uint32_t width) {
#ifdef SYNTH_WIDE_LANES
    if (width == 16) return voice_lanes_16::table;
    if (width == 8) return voice_lanes_8::table;
#endif
    (void)width;
    // Widths other than 16 and 8 end here, as does every width when SYNTH_WIDE_LANES is undefined.
    return voice_lanes_4::table;
}
