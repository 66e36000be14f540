// The sixteen-lane build of the side-by-side voice blocks, for processors with AVX-512 (chosen at run time
// through voice_lanes). No FMA: every product and sum is rounded on its own, as in the one-voice blocks.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>
#include <utility>

#include "synth/numeric.h"
#include "synth/rate_constants.h"
#include "synth/voice_lanes.h"

#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl")
namespace voice_lanes_16 {
#define LANES 16
#include "synth/voice_lanes_impl.inc"
#undef LANES
}  // namespace voice_lanes_16
#endif
