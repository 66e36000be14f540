// The checksum the Windows tests compare frames and audio by: 64-bit FNV-1a over the bytes. The
// encoder stand-in sums what came down its pipe, windows_compare_media what a PNG folder holds.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t frame_sum(const uint8_t* bytes, size_t count, uint64_t sum = 14695981039346656037ull) {
    for (size_t i = 0; i < count; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
    return sum;
}
