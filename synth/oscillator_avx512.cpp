// The sixteen-sample build of the oscillators' vector loops, for processors with AVX-512 (chosen at run time
// by oscillator.cpp). No FMA: every product and sum is rounded on its own, as one at a time.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "synth/oscillator_wave.h"

#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl")
namespace oscillator_lanes_16 {
#define LANES 16
#include "synth/oscillator_lanes_impl.inc"
#undef LANES
}  // namespace oscillator_lanes_16
#endif
