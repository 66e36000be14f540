// The channel levels an offline render reads from the synthesizer as it renders.
#pragma once

#include <cstdint>

// What each channel adds to the main mix (its strip's output times its volume), summed over every
// frame rendered while set: an offline render meters its channels from one pass of the mix.
struct SynthChannelLevels {
    float limit = 1.0f;              // a value whose magnitude reaches it counts as limited
    float peak[16] = {};             // largest magnitude
    double sum_squares[16] = {};     // over both sides
    uint64_t limited[16] = {};       // values at or above `limit`
    uint64_t values = 0;             // values of every channel's frames so far (2 per sample)
};
