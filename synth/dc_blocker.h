// One-pole DC-removal filter: after every voice, twice in every channel strip and once on the main mix.
#pragma once

#include <cstdint>

struct DcBlocker {
    float x_prev;  // previous input
    float y_prev;  // previous output
};

struct StereoDcBlocker {
    DcBlocker side[2];  // left, right
};

void dc_blocker_reset(DcBlocker& blocker);
void stereo_dc_blocker_reset(StereoDcBlocker& blocker);

// In place over n samples. pole is the sample-rate constant 1 - 126 / rate (RateConstants::dc_pole).
void dc_blocker_process(DcBlocker& blocker, float pole, float* buffer, uint32_t n);

// In place over n interleaved stereo pairs, each side with its own state.
void stereo_dc_blocker_process(StereoDcBlocker& blocker, float pole, float* pairs, uint32_t n);
