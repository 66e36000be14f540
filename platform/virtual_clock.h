// The deterministic mode's clock: a performance counter that advances by exactly one frame
// (1 / fps seconds) each time advance_virtual_clock() is called and never on its own. It runs at
// 176,400 x fps ticks per second, so one frame is 176,400 ticks and the audio that plays during it
// is a whole number of bytes (176,400 / fps at 44,100 Hz, 16-bit stereo).
#pragma once

#include <cstdint>

namespace platform {

// Installs a backend that forwards to the current one with the performance counter replaced.
void enable_virtual_clock(int fps);
bool virtual_clock_enabled();
int virtual_clock_fps();
// Advances the counter by one frame.
void advance_virtual_clock();
// Frames advanced since the clock was enabled.
int64_t virtual_clock_frames();
// Ticks per frame (176,400).
constexpr int64_t virtual_ticks_per_frame = 176400;

}  // namespace platform
