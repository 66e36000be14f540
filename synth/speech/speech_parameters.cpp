// Resonator settings and the parameter set interpolated between two elements.
#include <cmath>

#include "synth/numeric.h"
#include "synth/speech/speech_internal.h"

// Places a pole pair at radius r and angle frequency * two_pi_over_rate. A wider bandwidth gives a
// smaller r and faster decay. c[0] is built from the other two coefficients, so it has to be set
// last.
void speech_set_resonator(const SpeechRates& rates, float* c, float frequency, float bandwidth, float gain) {
    float r = std::exp(bandwidth * rates.minus_pi_over_rate);
    c[2] = -(r * r);
    c[1] = 2.0f * r * std::cos(frequency * rates.two_pi_over_rate);
    c[0] = gain * (1.0f - c[1] - c[2]);
}

// Level 64 gives 0.5 and 76 gives 2. Level 0 is still about 0.0003, not silence.
float speech_level_gain(float level) { return pow2((level - 70.0f) / 6.0f); }

namespace {

struct ResonatorSource {
    int frequency;  // element parameter, or -1 for a fixed value
    float fixed_frequency;
    int bandwidth;
    float fixed_bandwidth;
    int level;
};

// Resonator 0 is the nasal one; 1 to 3 follow the formants; 4 to 6 are fixed upper resonators.
constexpr ResonatorSource resonator_sources[7] = {
    {speech_fn, 0.0f, -1, 100.0f, speech_an},
    {speech_f1, 0.0f, speech_b1, 0.0f, speech_a1},
    {speech_f2, 0.0f, speech_b2, 0.0f, speech_a2},
    {speech_f3, 0.0f, speech_b3, 0.0f, speech_a3},
    {-1, 3200.0f, -1, 200.0f, speech_a4},
    {-1, 4000.0f, -1, 500.0f, speech_a56},
    {-1, 6000.0f, -1, 800.0f, speech_a56},
};

// The order is fixed by speech_render, which reads these gains from set[21] to set[24].
constexpr int gain_sources[4] = {speech_av, speech_ah, speech_af, speech_ab};

}  // namespace

// An x of 0 gives element_a and 1 gives element_b; speech_frame passes the current element as a,
// so its x falls towards 0. Values are mixed in table units before conversion, so gains glide
// evenly in level, not in amplitude.
void speech_compute_set(const SpeechSynth& speech, float* set, int element_a, int element_b, float x) {
    const float* a = speech_elements[element_a];
    const float* b = speech_elements[element_b];
    auto mix = [&](int p) { return a[p] + (b[p] - a[p]) * x; };
    for (int i = 0; i < 7; ++i) {
        const ResonatorSource& source = resonator_sources[i];
        float frequency = source.frequency < 0 ? source.fixed_frequency : mix(source.frequency);
        float bandwidth = source.bandwidth < 0 ? source.fixed_bandwidth : mix(source.bandwidth);
        // The formant scale also moves the fixed upper resonators, but bandwidths stay unscaled.
        speech_set_resonator(speech.rates, set + 3 * i, frequency * speech.formant_scale, bandwidth,
                             speech_level_gain(mix(source.level)));
    }
    for (int g = 0; g < 4; ++g) set[21 + g] = speech_level_gain(mix(gain_sources[g]));
}
