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

// One side of one sample: four combs in parallel, two all-passes in series, then the low cut.
// line_base is 0 for the left side and 6 for the right; comb and index point at that side's entries.
inline float run_side(const Settings& set, float* lines, uint32_t line_base, uint32_t* index, float* comb,
                      float& low_cut_state, float x) {
    float sum = 0.0f;
    for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t line = line_base + j;
        float* data = lines + line_offsets.at[line];
        uint32_t k = index[j];
        const float fed_back = set.comb_gain[j] * data[k];
        const float driven = (j & 1) == 0 ? fed_back + x : fed_back - x;  // +x for combs 1 and 3, -x for 2 and 4
        const float s = comb[j] + set.damping * (driven - comb[j]);
        comb[j] = s;
        data[k] = s;
        if (++k == reverb_line_lengths[line]) k = 0;
        index[j] = k;
        sum = j == 0 ? s : sum + s;
    }
    float y = sum;
    for (uint32_t j = 0; j < 2; ++j) {
        const uint32_t line = line_base + 4 + j;
        float* data = lines + line_offsets.at[line];
        uint32_t k = index[4 + j];
        const float a = set.allpass_gain[j];
        const float d = data[k];
        const float v = y + a * d;
        data[k] = v;
        y = d - a * v;
        if (++k == reverb_line_lengths[line]) k = 0;
        index[4 + j] = k;
    }
    low_cut_state = low_cut_state + set.low_cut * (y - low_cut_state);
    return y - low_cut_state;
}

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
    std::feclearexcept(FE_UNDERFLOW);
    for (uint32_t i = 0; i < n; ++i) {
        const float x = bus[i] * input_gain + denormal_offset;
        main_mix[2 * i] += run_side(set, reverb.lines, 0, index, comb, low_cut_state[0], x);
        main_mix[2 * i + 1] += run_side(set, reverb.lines, 6, index + 6, comb + 4, low_cut_state[1], x);
    }
    const bool underflowed = std::fetestexcept(FE_UNDERFLOW) != 0;

    std::memcpy(reverb.index, index, sizeof(index));
    std::memcpy(reverb.comb_state, comb, sizeof(comb));
    reverb.low_cut_state[0] = low_cut_state[0];
    reverb.low_cut_state[1] = low_cut_state[1];
    if (underflowed) reverb_clear_running_state(reverb);
}
