#include "synth/bass_boost.h"

#include <cmath>
#include <cstring>

#include "synth/numeric.h"

void bass_boost_reset(BassBoost& boost) { std::memset(&boost, 0, sizeof(boost)); }

void bass_boost_set_parameters(BassBoost& boost, float value, const RateConstants& rates) {
    boost.enabled = round_to_int32(value);
    if (boost.enabled == 0) return;
    const float a = pow2(value / 128.0f);
    const float s = rates.bass_sine;
    const float co = rates.bass_cosine;
    const float k = std::sqrt(2.0f * a) * s;
    const float a0 = (a + 1.0f) + (a - 1.0f) * co + k;
    boost.a1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * co) / a0;
    boost.a2 = ((a + 1.0f) + (a - 1.0f) * co - k) / a0;
    boost.b0 = a * ((a + 1.0f) - (a - 1.0f) * co + k) / a0;
    boost.b1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * co) / a0;
    boost.b2 = a * ((a + 1.0f) - (a - 1.0f) * co - k) / a0;
}

void bass_boost_process(BassBoost& boost, float* pairs, uint32_t n) {
    if (boost.enabled == 0) return;
    const float a1 = boost.a1, a2 = boost.a2, b0 = boost.b0, b1 = boost.b1, b2 = boost.b2;
    for (int side = 0; side < 2; ++side) {
        float x1 = boost.x1[side], x2 = boost.x2[side], y1 = boost.y1[side], y2 = boost.y2[side];
        for (uint32_t i = 0; i < n; ++i) {
            // The offset rides on the stored inputs so that the recursion never decays into denormals.
            const float x = pairs[2 * i + side] + denormal_offset;
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            pairs[2 * i + side] = y;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        boost.x1[side] = x1;
        boost.x2[side] = x2;
        boost.y1[side] = y1;
        boost.y2[side] = y2;
    }
}
