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
            // The decay follows the compare, so a lone 1.0 already reads 0.9999 after its own
            // sample.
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

void add_channel_levels(SynthChannelLevels& levels, const ChannelLevelsInput* inputs, uint32_t count, uint32_t n) {
    // Per channel four partial sums in float over the frame (short enough to keep their precision)
    // let the loop run in vector lanes; the frame's total is added in double. The channels go side
    // by side, so each channel's sums are independent chains of additions that overlap instead of
    // waiting on each other; each chain adds the same values in the same order as alone. The peak
    // and the count at the limit are kept per lane too (a maximum and a count in any order are the
    // same) and gathered at the end.
    float peak[synth_levels_channels][4];
    float sums[synth_levels_channels][4] = {};
    uint32_t limited[synth_levels_channels][4] = {};
    const float limit = levels.limit;
    for (uint32_t j = 0; j < count; ++j)
        for (uint32_t k = 0; k < 4; ++k) peak[j][k] = levels.peak[inputs[j].channel];
    uint32_t i = 0;
    for (; i + 4 <= 2 * n; i += 4)
        for (uint32_t j = 0; j < count; ++j) {
            const float* pairs = inputs[j].pairs + i;
            const float gain = inputs[j].gain;
            for (uint32_t k = 0; k < 4; ++k) {
                const float a = std::fabs(pairs[k] * gain);
                peak[j][k] = a > peak[j][k] ? a : peak[j][k];
                sums[j][k] += a * a;
                limited[j][k] += a >= limit;
            }
        }
    for (; i < 2 * n; ++i)  // a frame of an odd length
        for (uint32_t j = 0; j < count; ++j) {
            const float a = std::fabs(inputs[j].pairs[i] * inputs[j].gain);
            peak[j][0] = a > peak[j][0] ? a : peak[j][0];
            sums[j][0] += a * a;
            limited[j][0] += a >= limit;
        }
    for (uint32_t j = 0; j < count; ++j) {
        const int32_t c = inputs[j].channel;
        float largest = peak[j][0];
        for (uint32_t k = 1; k < 4; ++k) largest = peak[j][k] > largest ? peak[j][k] : largest;
        levels.peak[c] = largest;
        levels.sum_squares[c] += static_cast<double>(sums[j][0]) + sums[j][1] + sums[j][2] + sums[j][3];
        levels.limited[c] += limited[j][0] + limited[j][1] + limited[j][2] + limited[j][3];
    }
}
