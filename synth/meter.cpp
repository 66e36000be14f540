#include "synth/meter.h"

#include "synth/synth.h"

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

void add_channel_levels(SynthChannelLevels& levels, int32_t channel, const float* pairs, uint32_t n) {
    float peak = levels.peak[channel];
    double sum = 0.0;
    uint64_t limited = 0;
    for (uint32_t i = 0; i < 2 * n; ++i) {
        const float a = std::fabs(pairs[i]);
        peak = a > peak ? a : peak;
        sum += static_cast<double>(pairs[i]) * pairs[i];
        limited += a >= levels.limit;
    }
    levels.peak[channel] = peak;
    levels.sum_squares[channel] += sum;
    levels.limited[channel] += limited;
}
