#include "synth/compressor.h"

#include <cmath>
#include <cstring>

#include "synth/numeric.h"
#include "synth/rate_constants.h"

namespace {

constexpr float peak_decay = compressor_peak_decay;
constexpr float rms_scale = 0.011048543f;     // 1 / sqrt(8,192)
constexpr uint32_t rms_mask = compressor_rms_length - 1;

void clear_detectors(Compressor& c) {
    c.peak[0] = c.peak[1] = 0.0f;
    c.rms_sum[0] = c.rms_sum[1] = 0.0f;
    std::memset(c.rms_history, 0, sizeof(c.rms_history));
    c.gain[0] = c.gain[1] = 1.0f;
}

// Rounding in the running sum can leave it a little below 0 once the window has emptied; the square
// root of that would be NaN, which the gain smoothing would then keep forever. Such a sum reads as 0.
inline float rms_level(float sum, float inverse_threshold) {
    return std::sqrt(sum > 0.0f ? sum : 0.0f) * rms_scale * inverse_threshold;
}

}  // namespace

void compressor_reset(Compressor& compressor) {
    std::memset(&compressor, 0, sizeof(compressor));
    compressor.mode_index = 2;
}

void compressor_set_parameters(Compressor& c, const float* p) {
    // Mode 0 gives 5 or 7 (off), 1 peak, 2 RMS; the stereo switch adds 2 (independent sides).
    const int32_t mode_index = ((round_to_int32(p[0]) - 1) & 5) + 2 * round_to_int32(p[1]);
    c.mode_index = mode_index;
    if (mode_index != c.previous_mode_index) {
        c.previous_mode_index = mode_index;
        clear_detectors(c);
    }
    // Lookahead in samples of 44,100 Hz at every rate: 0 .. 5,645 for parameters up to 128. Held inside
    // the line so that a larger parameter byte cannot index past it.
    int32_t lookahead = round_to_int32(p[3] * 44.1f);
    if (lookahead < 0) lookahead = 0;
    if (lookahead > static_cast<int32_t>(compressor_lookahead_capacity) - 1)
        lookahead = static_cast<int32_t>(compressor_lookahead_capacity) - 1;
    c.lookahead = lookahead;
    const float threshold = 8.0f * pow2(10.0f * (p[4] / 128.0f - 1.0f));
    c.inverse_threshold = 1.0f / threshold;
    c.output_gain = pow2((p[8] - 64.0f) / 16.0f);
    if (round_to_int32(p[2]) == 0) c.output_gain = c.output_gain * threshold;
    c.ratio = p[5] / 128.0f;
    c.attack = pow2(-12.0f * p[6] / 128.0f);
    c.release = pow2(-16.0f * p[7] / 128.0f);
}

namespace {

void detect(Compressor& c, const float* pairs, uint32_t n, float* level_left, float* level_right) {
    const float inverse_threshold = c.inverse_threshold;
    switch (c.mode_index & 3) {
        case 0: {  // peak, linked
            float peak = c.peak[0];
            for (uint32_t i = 0; i < n; ++i) {
                const float m = std::fabs((pairs[2 * i] + pairs[2 * i + 1]) * 0.5f);
                // The offset keeps the decaying detector off denormals; in silence it settles near 0.019.
                peak = peak * peak_decay + denormal_offset;
                if (m > peak) peak = m;
                level_left[i] = level_right[i] = peak * inverse_threshold;
            }
            c.peak[0] = peak;
            break;
        }
        case 1: {  // RMS, linked
            float sum = c.rms_sum[0];
            uint32_t j = c.rms_index;
            for (uint32_t i = 0; i < n; ++i) {
                // Offset on the mid signal: a silent input still adds 2^-36 per sample to the sum.
                const float m = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f + denormal_offset;
                const float square = m * m;
                sum = sum - c.rms_history[j][0] + square;
                c.rms_history[j][0] = square;
                level_left[i] = level_right[i] = rms_level(sum, inverse_threshold);
                j = (j + 1) & rms_mask;
            }
            c.rms_sum[0] = sum;
            c.rms_index = j;
            break;
        }
        case 2: {  // peak, independent
            float peak_left = c.peak[0];
            float peak_right = c.peak[1];
            for (uint32_t i = 0; i < n; ++i) {
                const float l = std::fabs(pairs[2 * i]);
                const float r = std::fabs(pairs[2 * i + 1]);
                peak_left = peak_left * peak_decay + denormal_offset;
                if (l > peak_left) peak_left = l;
                peak_right = peak_right * peak_decay + denormal_offset;
                if (r > peak_right) peak_right = r;
                level_left[i] = peak_left * inverse_threshold;
                level_right[i] = peak_right * inverse_threshold;
            }
            c.peak[0] = peak_left;
            c.peak[1] = peak_right;
            break;
        }
        default: {  // RMS, independent
            float sum_left = c.rms_sum[0];
            float sum_right = c.rms_sum[1];
            uint32_t j = c.rms_index;
            for (uint32_t i = 0; i < n; ++i) {
                const float l = pairs[2 * i];
                const float r = pairs[2 * i + 1];
                // The offset goes into the sum only (not the history), so the sums creep upwards in
                // silence and never decay into denormals.
                sum_left = sum_left - c.rms_history[j][0] + denormal_offset + l * l;
                c.rms_history[j][0] = l * l;
                sum_right = sum_right - c.rms_history[j][1] + denormal_offset + r * r;
                c.rms_history[j][1] = r * r;
                level_left[i] = rms_level(sum_left, inverse_threshold);
                level_right[i] = rms_level(sum_right, inverse_threshold);
                j = (j + 1) & rms_mask;
            }
            c.rms_sum[0] = sum_left;
            c.rms_sum[1] = sum_right;
            c.rms_index = j;
            break;
        }
    }
}

}  // namespace

void compressor_detect(Compressor& c, const float* pairs, uint32_t n, float* level_left, float* level_right) {
    detect(c, pairs, n, level_left, level_right);
}

void compressor_apply_gains(Compressor& c, float* pairs, uint32_t n, const float* gain_left, const float* gain_right) {
    typedef float v4sf __attribute__((vector_size(16)));
    const float inverse_threshold = c.inverse_threshold;
    const float output_gain = c.output_gain;
    // The line holds the last length inputs (times 1/T) from delay_index on: sample i reads the entry
    // written length samples before it, which for i >= length is input i - length of this very call.
    const uint32_t length = static_cast<uint32_t>(c.lookahead) + 1;
    const uint32_t k = c.delay_index;
    const uint32_t from_line = n < length ? n : length;
    float delayed[2 * max_frame_length];
    uint32_t e = k;
    for (uint32_t i = 0; i < from_line; ++i) {
        delayed[2 * i] = c.lookahead_line[e][0];
        delayed[2 * i + 1] = c.lookahead_line[e][1];
        e = e + 1 == length ? 0 : e + 1;
    }
    // The line after the call: the last length inputs, each where one sample at a time writes it.
    const uint32_t first_kept = n > length ? n - length : 0;
    e = static_cast<uint32_t>((k + first_kept) % length);
    for (uint32_t i = first_kept; i < n; ++i) {
        c.lookahead_line[e][0] = pairs[2 * i] * inverse_threshold;
        c.lookahead_line[e][1] = pairs[2 * i + 1] * inverse_threshold;
        e = e + 1 == length ? 0 : e + 1;
    }
    c.delay_index = static_cast<uint32_t>((k + n) % length);
    // Outputs from the end backwards, so that every input is read before its pair is overwritten; four
    // samples at a time (all four loads before the stores), then the ones the line delivers.
    const v4sf inverse = {inverse_threshold, inverse_threshold, inverse_threshold, inverse_threshold};
    const v4sf out_gain = {output_gain, output_gain, output_gain, output_gain};
    uint32_t i = n;
    while (i >= length + 4 && i - 4 >= from_line) {
        i -= 4;
        v4sf left, right, in_low, in_high;
        std::memcpy(&left, gain_left + i, sizeof left);
        std::memcpy(&right, gain_right + i, sizeof right);
        std::memcpy(&in_low, pairs + 2 * (i - length), sizeof in_low);
        std::memcpy(&in_high, pairs + 2 * (i - length) + 4, sizeof in_high);
        const v4sf out_low = in_low * inverse * out_gain * __builtin_shufflevector(left, right, 0, 4, 1, 5);
        const v4sf out_high = in_high * inverse * out_gain * __builtin_shufflevector(left, right, 2, 6, 3, 7);
        std::memcpy(pairs + 2 * i, &out_low, sizeof out_low);
        std::memcpy(pairs + 2 * i + 4, &out_high, sizeof out_high);
    }
    while (i > from_line) {
        --i;
        pairs[2 * i] = pairs[2 * (i - length)] * inverse_threshold * output_gain * gain_left[i];
        pairs[2 * i + 1] = pairs[2 * (i - length) + 1] * inverse_threshold * output_gain * gain_right[i];
    }
    for (i = 0; i < from_line; ++i) {
        pairs[2 * i] = delayed[2 * i] * output_gain * gain_left[i];
        pairs[2 * i + 1] = delayed[2 * i + 1] * output_gain * gain_right[i];
    }
}

void compressor_process(Compressor& c, float* pairs, uint32_t n, float* level_left, float* level_right) {
    if ((c.mode_index & 4) != 0) return;  // off: the signal passes undelayed
    detect(c, pairs, n, level_left, level_right);
    const float inverse_threshold = c.inverse_threshold;
    const float ratio = c.ratio;
    const float attack = c.attack;
    const float release = c.release;
    const float output_gain = c.output_gain;
    const uint32_t lookahead = static_cast<uint32_t>(c.lookahead);
    uint32_t k = c.delay_index;
    // Both sides in one loop: the two gain smoothings are independent chains of compare, select,
    // multiply and add, which overlap here. Each side's operations are those of the per-side formula.
    float gain_left = c.gain[0];
    float gain_right = c.gain[1];
    for (uint32_t i = 0; i < n; ++i) {
        const float l = level_left[i];
        const float r = level_right[i];
        const float target_left = l < 1.0f ? 1.0f : 1.0f / (1.0f + (l - 1.0f) * ratio);
        const float target_right = r < 1.0f ? 1.0f : 1.0f / (1.0f + (r - 1.0f) * ratio);
        const float w_left = target_left < gain_left ? attack : release;
        const float w_right = target_right < gain_right ? attack : release;
        gain_left = gain_left + (target_left - gain_left) * w_left;
        gain_right = gain_right + (target_right - gain_right) * w_right;
        const float delayed_left = c.lookahead_line[k][0];
        const float delayed_right = c.lookahead_line[k][1];
        c.lookahead_line[k][0] = pairs[2 * i] * inverse_threshold;
        c.lookahead_line[k][1] = pairs[2 * i + 1] * inverse_threshold;
        k += 1;
        if (k > lookahead) k = 0;
        pairs[2 * i] = delayed_left * output_gain * gain_left;
        pairs[2 * i + 1] = delayed_right * output_gain * gain_right;
    }
    c.gain[0] = gain_left;
    c.gain[1] = gain_right;
    c.delay_index = k;
}
