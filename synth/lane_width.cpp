#include "synth/lane_width.h"

bool lane_width_supported(uint32_t width) {
#ifdef SYNTH_WIDE_LANES
    // The 16-lane files are built for the AVX-512 subsets every AVX-512 processor since the first
    // server parts has (foundation, doubleword/quadword, byte/word, vector length).
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (width == 16) return avx512;
    if (width == 8) return avx2;
#endif
    return width == 4;
}

uint32_t lane_width_best() {
    static const uint32_t best = lane_width_supported(16) ? 16 : lane_width_supported(8) ? 8 : 4;
    return best;
}

uint32_t lane_width_for(uint32_t chosen, uint32_t work) {
    if (chosen != lane_width_automatic) return chosen;
    const uint32_t best = lane_width_best();
    return best == 16 && work <= 16 ? 8 : best;
}
