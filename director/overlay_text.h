// The debug overlay's text: fourteen lines of live figures, each ended by a carriage return, and
// two more (underruns, repeated samples) once the sound has had a gap.
#pragma once

#include <cstddef>

constexpr size_t overlay_text_capacity = 512;

// Formats the current figures (schedule, window, frame rates, clocks, grid, envelopes).
int format_overlay_text(char* buffer, size_t capacity);
