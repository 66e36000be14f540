#include "synth/meter.h"

#include "synth/channel_levels.h"

#include <cmath>

void update_meter(float meter[2], uint32_t mode, const float* pairs, uint32_t n) {
    if (mode == 0) {
        // Both sides in one loop: two independent chains of compare and multiply.
        float left = meter[0], right = meter[1];
        for (uint32_t i = 0; i < n; ++i) {
            const float x = std::fabs(pairs[2 * i]);
            const float y = std::fabs(pairs[2 * i + 1]);
            if (x > left) left = x;
            if (y > right) right = y;
            left *= 0.99989998f;
            right *= 0.99989998f;
        }
        meter[0] = left;
        meter[1] = right;
    } else {
        for (int side = 0; side < 2; ++side) {
            float sum = 0.0f;
            for (uint32_t i = 0; i < n; ++i) sum += pairs[2 * i + side] * pairs[2 * i + side];
            meter[side] = sum / static_cast<float>(n);
        }
    }
}

void add_channel_levels(SynthChannelLevels& levels, int32_t channel, const float* pairs, float gain, uint32_t n) {
    // Four partial sums in float over the frame (short enough to keep their precision) let the loop
    // run in vector lanes; the frame's total is added in double.
    float peak = levels.peak[channel];
    float sums[4] = {};
    uint32_t limited = 0;
    const float limit = levels.limit;
    uint32_t i = 0;
    for (; i + 4 <= 2 * n; i += 4)
        for (uint32_t k = 0; k < 4; ++k) {
            const float a = std::fabs(pairs[i + k] * gain);
            peak = a > peak ? a : peak;
            sums[k] += a * a;
            limited += a >= limit;
        }
    for (; i < 2 * n; ++i) {  // a frame of an odd length
        const float a = std::fabs(pairs[i] * gain);
        peak = a > peak ? a : peak;
        sums[0] += a * a;
        limited += a >= limit;
    }
    levels.peak[channel] = peak;
    levels.sum_squares[channel] += static_cast<double>(sums[0]) + sums[1] + sums[2] + sums[3];
    levels.limited[channel] += limited;
}
