#include "synth/mod_delay.h"

#include <bit>
#include <cmath>

#include "synth/mod_delay_blocks.h"
#include "synth/numeric.h"
#include "synth/lane_width.h"

void mod_delay_attach(ModDelay& delay, float* left_line, float* right_line, uint32_t index_mask) {
    delay.left_line = left_line;
    delay.right_line = right_line;
    delay.index_mask = index_mask;
}

void mod_delay_reset(ModDelay& delay) {
    delay.write_index = 0;
    delay.modulation_phase = 0;
    for (uint32_t i = 0; i <= delay.index_mask; ++i) {
        delay.left_line[i] = 0.0f;
        delay.right_line[i] = 0.0f;
    }
}

void mod_delay_set_parameters(ModDelay& delay, const float* p, const RateConstants& rates) {
    delay.wet = (p[0] - 64.0f) / 64.0f;
    delay.dry = 1.0f - std::fabs(delay.wet);
    delay.feedback = (p[1] - 64.0f) / 64.0f;
    // 8 samples per step for the 2,048-sample lines, 248 for the 32,768-sample lines.
    const float unit = static_cast<float>((delay.index_mask - 1023) / 128);
    delay.delay_left = round_to_int32(p[2] * unit);
    delay.delay_right = round_to_int32(p[3] * unit);
    delay.modulation_rate =
        round_to_uint32_bits(pow2(10.0f * (p[4] / 128.0f - 1.0f)) * 1973915.5f * rates.rate_scale);
    delay.modulation_depth = round_to_uint32_bits(p[5] / 128.0f * 1023.0f);
    delay.phase_offset = 2u * round_to_uint32_bits((p[6] - 64.0f) / 128.0f * 2147483648.0f);
}

#if defined(__x86_64__) || defined(__i386__)
#define SYNTH_HAS_EIGHT_LANES 1
#endif

namespace {

// One side's read D + phi samples back, D and phi from the triangle of phase u. extra is 1 for the right
// side, 0 for the left, which therefore reads one sample later for equal settings.
inline float read_side(const float* line, uint32_t mask, uint32_t write_index, int32_t base_delay, uint32_t depth,
                       uint32_t u, uint32_t extra) {
    uint32_t tri = u << 1;
    if ((u & 0x80000000u) != 0) tri = ~tri;
    const uint64_t product = static_cast<uint64_t>(tri) * depth;
    const uint32_t whole = static_cast<uint32_t>(base_delay) + static_cast<uint32_t>(product >> 32);
    const float fraction = static_cast<float>(static_cast<uint32_t>(product) >> 9) * (1.0f / 8388608.0f);
    const uint32_t pos = (write_index - whole - extra) & mask;
    const float a = line[pos];
    const float b = line[(pos + 1) & mask];
    return a + (1.0f - fraction) * (b - a);
}

// Runs n sample steps. Inputs come from in (stride in_stride; mono input feeds both sides); outputs go to
// out as pairs, replaced (chorus) or added (global delay).
template <bool mono_in>
void run(ModDelay& delay, const float* in, float* out, uint32_t n) {
    float* left_line = delay.left_line;
    float* right_line = delay.right_line;
    const uint32_t mask = delay.index_mask;
    const int32_t delay_left = delay.delay_left;
    const int32_t delay_right = delay.delay_right;
    const uint32_t rate = delay.modulation_rate;
    const uint32_t offset = delay.phase_offset;
    const uint32_t depth = delay.modulation_depth;
    const float feedback = delay.feedback;
    const float dry = mono_in ? 0.0f : delay.dry;
    const float wet = delay.wet;
    uint32_t index = delay.write_index;
    uint32_t phase = delay.modulation_phase;
    uint32_t i = 0;
#ifdef SYNTH_HAS_EIGHT_LANES
    // Eight samples at a time where no read of a block can reach an entry the block writes before it
    // (mod_delay_avx2.cpp): the reads then see exactly what one sample at a time sees.
    if (lane_width_best() >= 8 && mod_delay_blocks_allowed(delay)) {
        i = mod_delay_run_blocks(delay, in, out, n, mono_in, index, phase);
    }
#endif
    for (; i < n; ++i) {
        // The offset on the inputs keeps the recirculating lines out of the denormal range.
        const float x_left = (mono_in ? in[i] : in[2 * i]) + denormal_offset;
        const float x_right = (mono_in ? in[i] : in[2 * i + 1]) + denormal_offset;

        const float d_right = read_side(right_line, mask, index, delay_right, depth, phase + offset, 1);
        const float out_right = x_right * dry + d_right * wet;
        right_line[index] = x_right + d_right * feedback;

        const float d_left = read_side(left_line, mask, index, delay_left, depth, phase, 0);
        const float out_left = x_left * dry + d_left * wet;
        left_line[index] = x_left + d_left * feedback;

        if (mono_in) {
            out[2 * i] += out_left;
            out[2 * i + 1] += out_right;
        } else {
            out[2 * i] = out_left;
            out[2 * i + 1] = out_right;
        }
        phase += rate;
        index = (index + 1) & mask;
    }
    delay.write_index = index;
    delay.modulation_phase = phase;
}

// Amount 64 gives wet +0.0: the block is bypassed entirely (no line written, no phase moved).
inline bool bypassed(const ModDelay& delay) { return std::bit_cast<uint32_t>(delay.wet) == 0; }

}  // namespace

void mod_delay_process_stereo(ModDelay& delay, float* pairs, uint32_t n) {
    if (bypassed(delay)) return;
    run<false>(delay, pairs, pairs, n);
}

void mod_delay_process_mono_in(ModDelay& delay, const float* bus, float* main_mix, uint32_t n) {
    if (bypassed(delay)) return;
    run<true>(delay, bus, main_mix, n);
}
