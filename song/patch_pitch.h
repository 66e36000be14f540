// Whether a patch sounds the notes a song writes: with the synthesizer's tuning a key sounds an octave
// below its name unless the patch transposes by +12 (transpose = 76), so a tonal patch that leaves its
// oscillators below written pitch, and no envelope sweeps their pitch (a drum), gets a warning at build.
#pragma once

#include <string>

#include "song/patch_text.h"

// "" when the patch plays written pitch (or has no tonal oscillator); otherwise what a written A4
// sounds at and what to set.
std::string written_pitch_warning(const PatchData& patch, uint32_t sample_rate);
// The frequency a written key sounds at on oscillator `osc` (0 to 2) of the patch, by the
// oscillator's own increment.
double written_key_hz(const PatchData& patch, int osc, int key, uint32_t sample_rate);
