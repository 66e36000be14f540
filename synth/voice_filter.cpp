#include "synth/voice_filter.h"

#include <algorithm>

#include "synth/numeric.h"

void voice_filter_reset(VoiceFilter& filter) {
    filter.low = 0.0f;
    filter.band = 0.0f;
    for (float& s : filter.s) s = 0.0f;
    filter.stride = 1;
}

void voice_filter_set_parameters(VoiceFilter& filter, const float* p, const RateConstants& rates) {
    filter.mode = round_to_int32(p[0]);
    // Below 44,100 Hz the scaled coefficient of a high cutoff would pass what the cores stay stable
    // with (the state-variable core diverges from 1.24 at full damping): it is held at what the top
    // cutoff gives at 44,100 Hz, which leaves that rate and every higher one as they were.
    const float f = std::min(pow2(10.0f * (p[1] / 128.0f - 1.0f)) * rates.rate_scale, 1.0f);
    // The core that runs is chosen by the low three bits, so they choose the coefficients too: a mode
    // of 9 runs the state-variable low-pass and must not keep stale F and D.
    if ((filter.mode & 7) < 6) {
        filter.cutoff = f;
        filter.damping = 1.0f - p[2] / 128.0f;
        return;
    }
    const float t = f / 4.0f;
    const float stage = t + 0.8f * t * (1.0f - t);
    filter.ladder_p = stage;
    filter.ladder_k = 1.0f - 2.0f * stage;
    const float u = 1.0f - t;
    filter.ladder_feedback = 4.0f * (p[2] / 128.0f) * (1.0f + 0.5f * u * (5.6f * (u * u) + t));
}

namespace {

// State-variable core, two steps per sample on the same input. The offset is added to the input and taken
// out of the low-pass state once per sample so that a silent filter's decaying states never reach the
// denormal range.
template <int mode>
void process_state_variable(VoiceFilter& filter, const float* in, float* out, uint32_t n) {
    const float f = filter.cutoff;
    const float d = filter.damping;
    const int32_t stride = filter.stride;
    float low = filter.low;
    float band = filter.band;
    for (uint32_t i = 0; i < n; ++i) {
        const float x = in[i * stride] + denormal_offset;
        low = low + f * band - denormal_offset;
        float high = x - d * band - low;
        band = band + f * high;
        low = low + f * band;
        high = x - d * band - low;
        band = band + f * high;
        float y;
        if constexpr (mode == 1) y = low;
        else if constexpr (mode == 2) y = band;
        else if constexpr (mode == 3) y = high;
        else if constexpr (mode == 4) y = high + low;
        else y = high + band + low;
        out[i * stride] = y;
    }
    filter.low = low;
    filter.band = band;
}

// Ladder core, two half-steps per sample on the same input. The offset enters with the input of the first
// stage and is taken out after the soft clip of the last, keeping the decaying stages clear of denormals.
template <bool high_pass>
void process_ladder(VoiceFilter& filter, const float* in, float* out, uint32_t n) {
    const float p = filter.ladder_p;
    const float k = filter.ladder_k;
    const float q = filter.ladder_feedback;
    const int32_t stride = filter.stride;
    float s0 = filter.s[0], s1 = filter.s[1], s2 = filter.s[2], s3 = filter.s[3], s4 = filter.s[4];
    for (uint32_t i = 0; i < n; ++i) {
        const float x = in[i * stride];
        for (int half = 0; half < 2; ++half) {
            const float v = x + denormal_offset - q * s4;
            const float m1 = (v + s0) * p + s1 * k;
            const float m2 = (m1 + s1) * p + s2 * k;
            const float m3 = (m2 + s2) * p + s3 * k;
            float m4 = (m3 + s3) * p + s4 * k;
            m4 = m4 - m4 * m4 * m4 * 0.166666672f - denormal_offset;
            s0 = x;
            s1 = m1;
            s2 = m2;
            s3 = m3;
            s4 = m4;
        }
        out[i * stride] = high_pass ? x - s4 : s4;
    }
    filter.s[0] = s0;
    filter.s[1] = s1;
    filter.s[2] = s2;
    filter.s[3] = s3;
    filter.s[4] = s4;
}

}  // namespace

void voice_filter_process(VoiceFilter& filter, const float* in, float* out, uint32_t n) {
    switch (filter.mode & 7) {
        case 0:
            if (in != out)
                for (uint32_t i = 0; i < n; ++i) out[i * filter.stride] = in[i * filter.stride];
            break;
        case 1: process_state_variable<1>(filter, in, out, n); break;
        case 2: process_state_variable<2>(filter, in, out, n); break;
        case 3: process_state_variable<3>(filter, in, out, n); break;
        case 4: process_state_variable<4>(filter, in, out, n); break;
        case 5: process_state_variable<5>(filter, in, out, n); break;
        case 6: process_ladder<false>(filter, in, out, n); break;
        default: process_ladder<true>(filter, in, out, n); break;
    }
}

void filter_balance_gains(float balance, float& filter1_gain, float& filter2_gain) {
    const float b = (balance - 64.0f) / 64.0f;
    if (round_to_int32(balance - 64.0f) >= 0) {
        filter1_gain = 1.0f - b;
        filter2_gain = 1.0f;
    } else {
        filter1_gain = 1.0f;
        filter2_gain = 1.0f + b;
    }
}

void voice_filters_process(VoiceFilter& filter1, VoiceFilter& filter2, int32_t routing, float filter1_gain,
                           float filter2_gain, float* buffer, float* second, uint32_t n) {
    if (routing == 0) {
        voice_filter_process(filter1, buffer, buffer, n);
    } else if (routing == 2) {
        voice_filter_process(filter2, buffer, second, n);
        voice_filter_process(filter1, buffer, buffer, n);
        for (uint32_t i = 0; i < n; ++i) buffer[i] = buffer[i] * filter1_gain + second[i] * filter2_gain;
    } else {
        voice_filter_process(filter1, buffer, buffer, n);
        voice_filter_process(filter2, buffer, buffer, n);
    }
}
