// The modulated delay eight samples per vector with AVX2, for mod_delay.cpp. Internal.
#pragma once

#include <cstdint>

#include "synth/mod_delay.h"

// True when a block of eight samples cannot read an entry that it writes before the read: a read lies
// whole + extra samples back (whole at least the base delay, extra 1 on the right), so nine or more
// on both sides, and the line longer than the longest read so that no read reaches round from behind.
inline bool mod_delay_blocks_allowed(const ModDelay& delay) {
    const int32_t longest = delay.delay_left > delay.delay_right ? delay.delay_left : delay.delay_right;
    return delay.delay_left >= 9 && delay.delay_right >= 8 &&
           static_cast<uint64_t>(longest) + delay.modulation_depth + 10 <= delay.index_mask;
}

// Runs the whole blocks of eight of n samples as mod_delay's sample loop does, from write index index
// and phase phase (both advanced), and returns the samples done. Only where the processor has AVX2.
uint32_t mod_delay_run_blocks(const ModDelay& delay, const float* in, float* out, uint32_t n, bool mono_in,
                              uint32_t& index, uint32_t& phase);
