// A free-running value for the sample-and-hold LFO seeds; any varying value serves.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
inline uint32_t read_cycle_counter() { return static_cast<uint32_t>(__rdtsc()); }
#else
#include <chrono>
inline uint32_t read_cycle_counter() {
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
#endif
