// The region a sound lock hands out of a ring kept in our own memory (the SDL2, web and virtual
// devices): from offset on, wrapping to the ring's start.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

// False, and region left alone, when region is null or offset or bytes do not fit the ring.
bool ring_region(uint8_t* ring, uint32_t ring_bytes, uint32_t offset, uint32_t bytes, SoundRegion* region);

}  // namespace platform
