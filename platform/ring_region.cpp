/*
 * Splits a span of a circular buffer into one or two straight pieces.
 */
#include "platform/ring_region.h"

namespace platform {

bool ring_region(uint8_t* ring, uint32_t ring_bytes, uint32_t offset, uint32_t bytes, SoundRegion* region) {
    if (!region || offset >= ring_bytes || bytes > ring_bytes) return false;
    // In a 100-byte ring, offset 90 with 30 bytes gives 10, then 20.
    const uint32_t first = bytes < ring_bytes - offset ? bytes : ring_bytes - offset;
    region->first = ring + offset;
    region->first_bytes = first;
    region->second = bytes > first ? ring : nullptr;
    region->second_bytes = bytes - first;
    return true;
}

}  // namespace platform
