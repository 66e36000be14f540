// The shipped soundtrack's bank in its saved form, generated at build time from assets/tune/.
#pragma once

#include <cstdint>

extern const uint8_t driftwane_default_bank[];
extern const uint32_t driftwane_default_bank_size;
