/*
 * Reshapes audio in place under a mode stored by distortion_set_parameters, which turns four raw
 * parameters into the fields that mode reads and leaves the other modes' fields as they were. Both
 * process functions branch on that mode, so the settings must come first. The decimator's phase
 * and held values, and the filters' state, carry over from one call to the next. Mode 0 and
 * negative modes leave the buffer untouched.
 */
#include "synth/distortion.h"

#include <bit>
#include <cmath>

#include "synth/numeric.h"

float fast_atan(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const float sign = (bits >> 31) != 0 ? -1.0f : 1.0f;  // -0 counts as negative
    const float a = std::fabs(x);
    const float a2 = a * a;
    // A biased exponent of 127 selects this branch. It uses atan(a) = pi/2 - atan(1/a), with the
    // rational form below taken at 1/a and multiplied through by a^4. Both forms give about 0.7854
    // at 1, so the curve has no step there.
    if (((bits >> 23) & 0xFF) == 127) {
        // 1 <= |x| < 2. The quotient lies in -0.79 .. -0.46, so its sum with the double pi/2 is exact in
        // double and the cast rounds once, as a single-precision add of the double constant does.
        const float q = a * (-0.431597974f - a2) / (a2 * (a2 + 0.76443945f) + 0.05831938f);
        return sign * static_cast<float>(1.5707963267948966 + static_cast<double>(q));
    }
    return sign * a * (0.43157974f * a2 + 1.0f) / (a2 * (0.05831938f * a2 + 0.76443945f) + 1.0f);
}

void distortion_reset(Distortion& distortion) {
    distortion.hold_phase = 0;
    distortion.held_left = 0.0f;
    distortion.held_right = 0.0f;
    voice_filter_reset(distortion.filter_a);
    voice_filter_reset(distortion.filter_b);
}

void distortion_set_parameters(Distortion& distortion, const float* p, const RateConstants& rates) {
    const int32_t mode = round_to_int32(p[0]);
    const float x = p[2];
    const float y = p[3];
    // Drive 32 gives g = 1, 48 gives 2 and 128 gives 64.
    const float g = pow2((p[1] - 32.0f) / 16.0f);
    distortion.mode = mode;
    distortion.input_gain = g;
    switch (mode) {
        case 0:
            break;
        case 1:
            // Dividing by atan(g) lets an unbiased input of 1.0 leave at about x / 128 for any g
            // up to 2.
            distortion.output_gain = (x / 128.0f) / static_cast<float>(std::atan(static_cast<double>(g)));
            // Scaled by g, the bias acts as an offset of -1 to 1 on the input ahead of the drive;
            // y = 64 gives none.
            distortion.bias = (y - 64.0f) / 64.0f * g;
            break;
        case 2:
            distortion.output_gain = x / 128.0f;
            distortion.bias = (y - 64.0f) / 64.0f * g;
            break;
        case 3: {
            // Scale and multiplier nearly cancel, which leaves steps of about w. With x = 1, g = 1
            // and no mask, w is 257 and the scale about 127.5, so 0.5 becomes 64, then 64 * 257 =
            // 16448, and leaves as about 0.502.
            const float w = 256.0f * x + 1.0f;
            distortion.crush_multiplier = round_to_int32(w);
            distortion.crush_scale = g * 32768.0f / w;
            distortion.crush_mask = static_cast<int32_t>(static_cast<uint32_t>(round_to_int32(y)) << 9);
            break;
        }
        // At x = 64 the increment is 2^27, so the phase wraps once in 32 samples; at x = 0, once
        // in 1024.
        case 4:
            // X = 128 converts to 0x80000000, doubled to 0 modulo 2^32: the held value then never changes.
            distortion.hold_increment = 2u * round_to_uint32_bits(pow2(10.0f * (x / 128.0f - 1.0f)) * 2147483648.0f);
            break;
        default: {
            if (mode < 0) break;
            // Both filters are set because the choice between mono and stereo is made only when
            // audio is processed.
            const float filter_params[3] = {static_cast<float>(mode - 4), x, y};
            voice_filter_set_parameters(distortion.filter_a, filter_params, rates);
            voice_filter_set_parameters(distortion.filter_b, filter_params, rates);
            break;
        }
    }
}

namespace {

// Modes 1 to 3 keep no state, so the stereo variant runs them over all 2n values alike.
void shape(const Distortion& distortion, float* values, uint32_t count) {
    const float g = distortion.input_gain;
    const float bias = distortion.bias;
    const float out_gain = distortion.output_gain;
    switch (distortion.mode) {
        case 1:
            for (uint32_t i = 0; i < count; ++i) values[i] = fast_atan(values[i] * g + bias) * out_gain;
            break;
        case 2:
            for (uint32_t i = 0; i < count; ++i) {
                float v = values[i] * g + bias;
                v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
                values[i] = v * out_gain;
            }
            break;
        case 3: {
            const float scale = distortion.crush_scale;
            const uint32_t multiplier = static_cast<uint32_t>(distortion.crush_multiplier);
            const int32_t mask = distortion.crush_mask;
            for (uint32_t i = 0; i < count; ++i) {
                // 32-bit integer product, wrapping as the hardware's does.
                int32_t v = static_cast<int32_t>(static_cast<uint32_t>(round_to_int32(values[i] * scale)) * multiplier);
                v = v < -32767 ? -32767 : (v > 32767 ? 32767 : v);
                // Applied after the clamp: y = 1 gives a mask of 512, so a zero sample leaves as
                // 512 / 32768 = 0.015625.
                v ^= mask;
                values[i] = static_cast<float>(v) * 0.000030517578125f;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

void distortion_process(Distortion& distortion, float* buffer, uint32_t n) {
    const int32_t mode = distortion.mode;
    if (mode >= 1 && mode <= 3) {
        shape(distortion, buffer, n);
    } else if (mode == 4) {
        uint32_t phase = distortion.hold_phase;
        const uint32_t increment = distortion.hold_increment;
        float held = distortion.held_left;
        for (uint32_t i = 0; i < n; ++i) {
            // Unsigned addition wraps modulo 2^32, so a sum below the old phase marks the carry.
            // After a reset the output stays 0 until the first wrap.
            const uint32_t next = phase + increment;
            if (next < phase) held = buffer[i];  // the phase wrapped
            phase = next;
            buffer[i] = held;
        }
        distortion.hold_phase = phase;
        distortion.held_left = held;
    } else if (mode >= 5) {
        // filter_a serves both variants, so its stride is set again on every call.
        distortion.filter_a.stride = 1;
        voice_filter_process(distortion.filter_a, buffer, buffer, n);
    }
}

void distortion_process_stereo(Distortion& distortion, float* pairs, uint32_t n) {
    const int32_t mode = distortion.mode;
    if (mode >= 1 && mode <= 3) {
        shape(distortion, pairs, 2 * n);
    } else if (mode == 4) {
        uint32_t phase = distortion.hold_phase;
        const uint32_t increment = distortion.hold_increment;
        float held_left = distortion.held_left;
        float held_right = distortion.held_right;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t next = phase + increment;
            // Both sides are captured before the pair is overwritten below.
            if (next < phase) {
                held_left = pairs[2 * i];
                held_right = pairs[2 * i + 1];
            }
            phase = next;
            pairs[2 * i] = held_left;
            pairs[2 * i + 1] = held_right;
        }
        distortion.hold_phase = phase;
        distortion.held_left = held_left;
        distortion.held_right = held_right;
    } else if (mode >= 5) {
        distortion.filter_a.stride = 2;
        distortion.filter_b.stride = 2;
        voice_filter_process(distortion.filter_a, pairs, pairs, n);
        voice_filter_process(distortion.filter_b, pairs + 1, pairs + 1, n);
    }
}
