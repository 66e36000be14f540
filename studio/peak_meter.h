// A level meter to read by eye: the peak of what was played holds for about a second before it
// falls to the present level, and every over is counted until the meter is cleared. Reading it
// changes nothing, so a status line redrawn often shows the same figures as one redrawn seldom.
#pragma once

#include <cstdint>

inline constexpr uint32_t peak_hold_samples = 44100;  // one second at the studio's rate

struct PeakMeter {
    float level = 0.0f;       // the latest block's peak (linear, 1 is full scale)
    float held = 0.0f;        // the highest peak of about the last second
    uint32_t hold_left = 0;   // samples until `held` falls to the present level
    uint64_t overs = 0;       // values (the mix) or blocks (a channel) that reached full scale
};

// A block of `samples` samples whose peak was `peak`, with `overs` overs in it.
void peak_meter_add(PeakMeter& meter, float peak, uint64_t overs, uint32_t samples);
// dBFS of a linear level, -99.9 for silence.
double peak_meter_dbfs(float level);
