#include "synth/meter.h"

#include <cmath>

void update_meter(float meter[2], uint32_t mode, const float* pairs, uint32_t n) {
    if (mode == 0) {
        for (int side = 0; side < 2; ++side) {
            float value = meter[side];
            for (uint32_t i = 0; i < n; ++i) {
                const float x = std::fabs(pairs[2 * i + side]);
                if (x > value) value = x;
                value *= 0.99989998f;
            }
            meter[side] = value;
        }
    } else {
        for (int side = 0; side < 2; ++side) {
            float sum = 0.0f;
            for (uint32_t i = 0; i < n; ++i) sum += pairs[2 * i + side] * pairs[2 * i + side];
            meter[side] = sum / static_cast<float>(n);
        }
    }
}
