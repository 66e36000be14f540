// Finding a program's patch in the patch block: a table of little-endian u32 offsets, program 0 first.
#pragma once

#include <cstdint>

inline const uint8_t* find_patch(const uint8_t* patch_map, uint32_t program) {
    const uint8_t* entry = patch_map + 4u * program;
    const uint32_t offset = static_cast<uint32_t>(entry[0]) | static_cast<uint32_t>(entry[1]) << 8 |
                            static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[3]) << 24;
    return patch_map + offset;
}
