// How many voices or samples the vector loops of the synthesizer take side by side on this processor.
#pragma once

#include <cstdint>

// Lanes per vector: 8 where the processor has AVX2, otherwise 4. Either width gives the same results.
uint32_t lane_width_best();
