// Per-sample speech path: the channel's left signal is the voicing source, noise adds aspiration and
// frication, seven parallel resonators shape it, two one-pole stages remove DC and an output
// resonator colours the result, which replaces both sides of the channel.
#include <cstring>

#include "synth/speech/speech_internal.h"

namespace {

// One draw of filtered white noise; advances the instance's generator.
inline float noise(uint32_t& seed, float& state) {
    seed = seed * 196314165u + 907633515u;
    uint32_t bits = 0x40000000u | (seed >> 9);  // a float in [2, 4)
    float w;
    std::memcpy(&w, &bits, sizeof w);
    w -= 3.0f;
    state = w + 0.75f * state;
    return 0.25f * state;
}

// One biquad section (transposed direct form II).
inline float band_section(const float* c, float* z, float x) {
    float y = c[0] * x + z[0];
    z[0] = c[1] * x - c[3] * y + z[1];
    z[1] = c[2] * x - c[4] * y;
    return y;
}

// The clear voice's aspiration and frication, against the table's: a quarter (-12 dB), so that
// fricatives and bursts sit under the vowels rather than level with them.
constexpr float clear_noise = 0.25f;

// The table's voice (clear = false) and the clear voice, which raises the upper formants' input,
// takes its noise at clear_noise and ends in the band-pass instead of the emphasis resonator.
template <bool clear>
void render(SpeechSynth* speech, float* buffer, uint32_t count) {
    float set[speech_set_size];
    float increments[speech_set_size];
    float n = static_cast<float>(count);
    for (int i = 0; i < speech_set_size; ++i) {
        set[i] = speech->current_set[i];
        increments[i] = (speech->target_set[i] - set[i]) / n;
    }
    SpeechResonator resonators[7];
    for (int i = 0; i < 7; ++i) resonators[i] = speech->resonators[i];
    SpeechResonator output = speech->output_resonator;
    const float* output_c = speech->output_coefficients;
    uint32_t seed = speech->noise_seed;
    float noise_state = speech->noise_state;
    float previous_source = speech->previous_source;
    float h1 = speech->h1;
    float h2 = speech->h2;

    for (uint32_t k = 0; k < count; ++k) {
        for (int i = 0; i < speech_set_size; ++i) set[i] += increments[i];
        const float gain_av = set[21], gain_ah = set[22], gain_af = set[23], gain_ab = set[24];
        float in = buffer[2 * k];
        float e;
        if constexpr (clear)
            e = noise(seed, noise_state) * (gain_ah * clear_noise) + in * gain_av;
        else
            e = noise(seed, noise_state) * gain_ah + in * gain_av;
        float s = speech_resonate(set + 0, resonators[0], e) + speech_resonate(set + 3, resonators[1], e);
        // The upper formants get the first difference of the source (a +6 dB/octave tilt) plus frication.
        float v;
        if constexpr (clear)
            v = noise(seed, noise_state) * (gain_af * clear_noise) + (e - previous_source) * speech->clear_upper_gain;
        else
            v = noise(seed, noise_state) * gain_af + e - previous_source;
        previous_source = e;
        for (int r = 2; r < 7; ++r) s = speech_resonate(set + 3 * r, resonators[r], v) - s;
        float y = gain_ab * v - s - h1;
        h1 = h1 + 0.012f * y;
        float w = y - h2;
        h2 = h2 + 0.012f * w;
        float z;
        if constexpr (clear) {
            z = w;
            for (int i = 0; i < speech_clear_sections; ++i)
                z = band_section(speech->clear_band_coefficients[i], speech->clear_band_state[i], z);
        } else {
            z = speech_resonate(output_c, output, w) - w;
        }
        buffer[2 * k] = z;
        buffer[2 * k + 1] = z;
    }

    // The ramp ends on the target; taking it exactly keeps rounding from carrying into the next frame.
    for (int i = 0; i < speech_set_size; ++i) speech->current_set[i] = speech->target_set[i];
    for (int i = 0; i < 7; ++i) speech->resonators[i] = resonators[i];
    speech->output_resonator = output;
    speech->noise_seed = seed;
    speech->noise_state = noise_state;
    speech->previous_source = previous_source;
    speech->h1 = h1;
    speech->h2 = h2;
}

}  // namespace

void speech_render(SpeechSynth* speech, float* buffer, uint32_t count) {
    if (count == 0) return;
    if (speech->clear_voice)
        render<true>(speech, buffer, count);
    else
        render<false>(speech, buffer, count);
}
