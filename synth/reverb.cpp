#include "synth/reverb.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "synth/numeric.h"

namespace {

constexpr float comb_bases[4] = {0.9663845896720886f, 0.9581863880157471f, 0.9537839293479919f,
                                 0.9509331583976746f};
constexpr float allpass_bases[2] = {0.9942600727081299f, 0.9980447292327881f};

struct LineOffsets {
    uint32_t at[reverb_line_count + 1];
    constexpr LineOffsets() : at{} {
        for (uint32_t i = 0; i < reverb_line_count; ++i) at[i + 1] = at[i] + reverb_line_lengths[i];
    }
};
constexpr LineOffsets line_offsets;
static_assert(line_offsets.at[reverb_line_count] == reverb_line_storage);

// base^t, computed as 2^(t * log2 base).
inline float power_of_base(float base, float t) { return pow2(t * std::log2(base)); }

struct Settings {
    float comb_gain[4];
    float allpass_gain[2];
    float damping;
    float low_cut;
};

}  // namespace

void reverb_reset(Reverb& reverb) { std::memset(&reverb, 0, sizeof(reverb)); }

void reverb_clear_running_state(Reverb& reverb) {
    std::memset(reverb.index, 0, sizeof(reverb.index));
    std::memset(reverb.comb_state, 0, sizeof(reverb.comb_state));
    std::memset(reverb.low_cut_state, 0, sizeof(reverb.low_cut_state));
    std::memset(reverb.lines, 0, sizeof(reverb.lines));
}

void reverb_set_parameters(Reverb& reverb, const float* p, const RateConstants& rates) {
    const float u = 64.0f / (p[0] + 1.0f);
    const float t = u * u * rates.rate_scale;
    for (int j = 0; j < 4; ++j) reverb.comb_gain[j] = power_of_base(comb_bases[j], t);
    for (int j = 0; j < 2; ++j) reverb.allpass_gain[j] = power_of_base(allpass_bases[j], t);
    reverb.damping = p[1] / 128.0f * rates.rate_scale;
    reverb.input_gain = p[3] / 128.0f;
    const float c = p[2] / 128.0f;
    reverb.low_cut = c * c * c * c * rates.rate_scale;
}

void reverb_process(Reverb& reverb, const float* bus, float* main_mix, uint32_t n) {
    const Settings set = {{reverb.comb_gain[0], reverb.comb_gain[1], reverb.comb_gain[2], reverb.comb_gain[3]},
                          {reverb.allpass_gain[0], reverb.allpass_gain[1]},
                          reverb.damping,
                          reverb.low_cut};
    const float input_gain = reverb.input_gain;
    uint32_t index[reverb_line_count];
    float comb[8];
    float low_cut_state[2] = {reverb.low_cut_state[0], reverb.low_cut_state[1]};
    std::memcpy(index, reverb.index, sizeof(index));
    std::memcpy(comb, reverb.comb_state, sizeof(comb));

    // A tail decaying through denormals would be slow and inaudible: if the frame's arithmetic underflowed,
    // the running state is cleared afterwards. The input offset keeps this from happening in normal use.
#ifdef FE_UNDERFLOW
    std::feclearexcept(FE_UNDERFLOW);
#endif
    // Stage by stage over runs of samples in which no line wraps. A run is shorter than every line, so
    // each line position it reads was written before the run: the line reads and the all-passes go along
    // the run, and only the comb low-passes and the low cuts step sample by sample.
    constexpr uint32_t max_run = 64;
    static_assert(max_run <= 74, "a run is no longer than the shortest line");
    float x[max_run], comb_out[8][max_run], side_out[2][max_run];
    for (uint32_t i = 0; i < n;) {
        uint32_t m = n - i < max_run ? n - i : max_run;
        for (uint32_t l = 0; l < reverb_line_count; ++l)
            if (reverb_line_lengths[l] - index[l] < m) m = reverb_line_lengths[l] - index[l];
        for (uint32_t t = 0; t < m; ++t) x[t] = bus[i + t] * input_gain + denormal_offset;
        for (uint32_t c = 0; c < 8; ++c) {  // left combs 1-4 are lines 0-3, right combs lines 6-9
            const uint32_t line = c < 4 ? c : c + 2;
            const float* data = reverb.lines + line_offsets.at[line] + index[line];
            const float g = set.comb_gain[c & 3];
            float* out = comb_out[c];
            if ((c & 1) == 0) {  // +x for combs 1 and 3, -x for 2 and 4
                for (uint32_t t = 0; t < m; ++t) out[t] = g * data[t] + x[t];
            } else {
                for (uint32_t t = 0; t < m; ++t) out[t] = g * data[t] - x[t];
            }
        }
        for (uint32_t t = 0; t < m; ++t)
            for (uint32_t c = 0; c < 8; ++c) {
                const float s = comb[c] + set.damping * (comb_out[c][t] - comb[c]);
                comb[c] = s;
                comb_out[c][t] = s;
            }
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t base = 6 * side;
            for (uint32_t j = 0; j < 4; ++j) {  // a loop: a short copy by string instruction starts slowly
                float* data = reverb.lines + line_offsets.at[base + j] + index[base + j];
                for (uint32_t t = 0; t < m; ++t) data[t] = comb_out[4 * side + j][t];
            }
            float* y = side_out[side];
            for (uint32_t t = 0; t < m; ++t)
                y[t] = comb_out[4 * side][t] + comb_out[4 * side + 1][t] + comb_out[4 * side + 2][t] +
                       comb_out[4 * side + 3][t];
            for (uint32_t j = 0; j < 2; ++j) {
                float* data = reverb.lines + line_offsets.at[base + 4 + j] + index[base + 4 + j];
                const float a = set.allpass_gain[j];
                for (uint32_t t = 0; t < m; ++t) {
                    const float d = data[t];
                    const float v = y[t] + a * d;
                    data[t] = v;
                    y[t] = d - a * v;
                }
            }
        }
        // Both sides' low cuts side by side, so their chains overlap.
        float left = low_cut_state[0], right = low_cut_state[1];
        for (uint32_t t = 0; t < m; ++t) {
            left = left + set.low_cut * (side_out[0][t] - left);
            right = right + set.low_cut * (side_out[1][t] - right);
            main_mix[2 * (i + t)] += side_out[0][t] - left;
            main_mix[2 * (i + t) + 1] += side_out[1][t] - right;
        }
        low_cut_state[0] = left;
        low_cut_state[1] = right;
        for (uint32_t l = 0; l < reverb_line_count; ++l) {
            index[l] += m;
            if (index[l] == reverb_line_lengths[l]) index[l] = 0;
        }
        i += m;
    }
#ifdef FE_UNDERFLOW
    const bool underflowed = std::fetestexcept(FE_UNDERFLOW) != 0;
#else
    const bool underflowed = false;  // no floating-point flags (WebAssembly): the offset must do
#endif

    std::memcpy(reverb.index, index, sizeof(index));
    std::memcpy(reverb.comb_state, comb, sizeof(comb));
    reverb.low_cut_state[0] = low_cut_state[0];
    reverb.low_cut_state[1] = low_cut_state[1];
    if (underflowed) reverb_clear_running_state(reverb);
}
