// The eight-sample build of the oscillators' vector loops, for processors with AVX2 (chosen at run time
// by oscillator.cpp). No FMA: every product and sum is rounded on its own, as one at a time.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "synth/oscillator_wave.h"

#pragma GCC target("avx2")
namespace oscillator_lanes_8 {
#define LANES 8
#include "synth/oscillator_lanes_impl.inc"
#undef LANES
}  // namespace oscillator_lanes_8
#endif
