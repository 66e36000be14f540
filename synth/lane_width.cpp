#include "synth/lane_width.h"

#if defined(__x86_64__) || defined(__i386__)
uint32_t lane_width_best() {
    static const uint32_t width = __builtin_cpu_supports("avx2") ? 8 : 4;
    return width;
}
#else
uint32_t lane_width_best() { return 4; }
#endif
