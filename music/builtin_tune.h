// The tune image built into the program (generated at build time).
#pragma once

#include <cstdint>

extern const uint8_t builtin_tune[];
extern const uint32_t builtin_tune_size;
