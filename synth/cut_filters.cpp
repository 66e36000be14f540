/*
 * Filters interleaved stereo in place: a one-pole running average is subtracted to remove the
 * lows, then a second one smooths the remainder to remove the highs. Both averages persist per
 * side between calls, so consecutive blocks join without a jump.
 */
#include "synth/cut_filters.h"

void cut_filters_reset(CutFilters& cut) {
    cut.low_coefficient = 0.0f;
    cut.high_coefficient = 0.0f;
    cut.low_state[0] = cut.low_state[1] = 0.0f;
    cut.high_state[0] = cut.high_state[1] = 0.0f;
}

void cut_filters_set_parameters(CutFilters& cut, const float* p) {
    const float low = (p[0] + 1.0f) / 128.0f;
    const float high = (p[1] + 1.0f) / 128.0f;
    cut.low_coefficient = low * low;
    cut.high_coefficient = high * high;
}

void cut_filters_process(CutFilters& cut, float* pairs, uint32_t n) {
    const float low_coefficient = cut.low_coefficient;
    const float high_coefficient = cut.high_coefficient;
    // An exact comparison is enough: 127 gives 128 / 128 = 1 without rounding, while 128 gives
    // about 1.016 and still runs the filter.
    const bool high_bypassed = high_coefficient == 1.0f;
    for (int side = 0; side < 2; ++side) {
        float l = cut.low_state[side];
        float h = cut.high_state[side];
        for (uint32_t i = 0; i < n; ++i) {
            const float x = pairs[2 * i + side];
            const float out = x - l;  // with l from before this sample
            l = l + low_coefficient * out;
            if (high_bypassed) {
                pairs[2 * i + side] = out;
            } else {
                h = h + high_coefficient * (out - h);
                pairs[2 * i + side] = h;
            }
        }
        cut.low_state[side] = l;
        cut.high_state[side] = h;
    }
}
