// Shared pieces of the speech synthesizer: the stored element table, the resonator, and the
// parameter set computed from two elements.
#pragma once

#include <cstdint>

#include "synth/speech/speech.h"

extern const uint8_t speech_element_stored[speech_parameter_count + speech_parameter_count * speech_element_count];

// Expands the stored form into speech_elements, once per process (later calls return at once; the
// first one is safe against concurrent callers).
void speech_build_element_table();

// Two-pole resonator coefficients (c0, c1, c2) from frequency and bandwidth in Hz and a linear gain;
// c0 = g (1 - c1 - c2) gives the resonator the gain g at 0 Hz.
void speech_set_resonator(const SpeechRates& rates, float* coefficients, float frequency, float bandwidth,
                          float gain);

inline float speech_resonate(const float* c, SpeechResonator& r, float x) {
    float y = c[0] * x + c[1] * r.y1 + c[2] * r.y2;
    r.y2 = r.y1;
    r.y1 = y;
    return y;
}

// Level units: 70 is gain 1, every 6 units double or halve it.
float speech_level_gain(float level);

// Fills a 25-value parameter set with each value a + (b - a) * x of elements a and b, the
// frequencies multiplied by the instance's formant scale.
void speech_compute_set(const SpeechSynth& speech, float* set, int element_a, int element_b, float x);
