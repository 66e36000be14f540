// The debug overlay's text: fourteen lines of live figures, each ended by a carriage return.
#pragma once

#include <cstddef>

constexpr size_t overlay_text_capacity = 512;

// Formats the current figures (schedule, window, frame rates, clocks, grid, envelopes).
int format_overlay_text(char* buffer, size_t capacity);
