/*
 * Runs a second-order low shelf over interleaved stereo audio in place. Setting the parameters
 * turns the boost value into five coefficients already divided by a0, and processing feeds them
 * into the recursion, carrying two past inputs and outputs per side in BassBoost from call to
 * call. A parameter change leaves that history alone, so the new gain continues from the running
 * signal.
 */
#include "synth/bass_boost.h"

#include <cmath>
#include <cstring>

#include "synth/numeric.h"

void bass_boost_reset(BassBoost& boost) { std::memset(&boost, 0, sizeof(boost)); }

void bass_boost_set_parameters(BassBoost& boost, float value, const RateConstants& rates) {
    boost.enabled = round_to_int32(value);
    if (boost.enabled == 0) return;
    // a is the square root of the shelf gain: a value of 64 gives a = 1.414, and the lowest
    // frequencies come out a * a = 2 times as loud, about 6 dB.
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
    // Both sides in one loop, so their recursions overlap; each side's operations and order are those
    // of the plain shelf formula.
    float lx1 = boost.x1[0], lx2 = boost.x2[0], ly1 = boost.y1[0], ly2 = boost.y2[0];
    float rx1 = boost.x1[1], rx2 = boost.x2[1], ry1 = boost.y1[1], ry2 = boost.y2[1];
    for (uint32_t i = 0; i < n; ++i) {
        // The offset rides on the stored inputs so that the recursion never decays into denormals.
        const float lx = pairs[2 * i] + denormal_offset;
        const float rx = pairs[2 * i + 1] + denormal_offset;
        const float ly = b0 * lx + b1 * lx1 + b2 * lx2 - a1 * ly1 - a2 * ly2;
        const float ry = b0 * rx + b1 * rx1 + b2 * rx2 - a1 * ry1 - a2 * ry2;
        pairs[2 * i] = ly;
        pairs[2 * i + 1] = ry;
        // The older slot must take its value before the newer one is overwritten, or both would
        // hold the current sample.
        lx2 = lx1;
        lx1 = lx;
        ly2 = ly1;
        ly1 = ly;
        rx2 = rx1;
        rx1 = rx;
        ry2 = ry1;
        ry1 = ry;
    }
    boost.x1[0] = lx1;
    boost.x2[0] = lx2;
    boost.y1[0] = ly1;
    boost.y2[0] = ly2;
    boost.x1[1] = rx1;
    boost.x2[1] = rx2;
    boost.y1[1] = ry1;
    boost.y2[1] = ry2;
}
