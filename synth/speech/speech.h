// Formant speech synthesizer: an insert effect on channel 16 that turns the channel's voices into
// speech by reading a phoneme text, gliding between element targets once per frame and running the
// channel buffer through seven parallel two-pole resonators.
#pragma once

#include <cstdint>

struct SynthState;

constexpr uint32_t speech_state_bytes = 65536;  // room the synthesizer reserves for a SpeechSynth
constexpr int speech_text_count = 64;
constexpr int speech_element_count = 69;
constexpr int speech_parameter_count = 19;
constexpr int speech_phoneme_count = 52;
constexpr int speech_blank_phoneme = 51;
constexpr int speech_blank_element = 18;
constexpr int speech_set_size = 25;  // 7 coefficient triples, then the gains of AV, AH, AF, AB
constexpr int speech_clear_sections = 5;  // biquads of the clear voice's output: a high-pass, four low-pass

// Element parameters in record order.
enum SpeechParameter : int {
    speech_f1, speech_b1, speech_f2, speech_b2, speech_f3, speech_b3, speech_fn,
    speech_av, speech_ah, speech_af, speech_ab,
    speech_a1, speech_a2, speech_a3, speech_a4, speech_an, speech_a56,
    speech_dur, speech_rank,
};

struct SpeechResonator {
    float y1;
    float y2;
};

// Sample-rate constants of the resonator settings.
struct SpeechRates {
    float sample_rate;
    float two_pi_over_rate;
    float minus_pi_over_rate;
};

// One instance per synthesizer. Resonator i uses coefficient triple i of current_set, so the
// record holds no addresses into itself and may be copied. The rate constants and the output
// resonator's coefficients live here, like the synthesizer's own rate constants, so instances at
// different rates do not disturb each other.
struct SpeechSynth {
    SpeechRates rates;
    float output_coefficients[3];
    float current_set[speech_set_size];
    float target_set[speech_set_size];
    SpeechResonator resonators[7];
    float previous_source;
    const char* texts[speech_text_count];
    float formant_scale;
    int32_t speed;  // frames per step, at least 1
    uint32_t noise_seed;
    float noise_state;
    int32_t frame_counter;
    int32_t slot;
    int32_t steps_left;
    int32_t phoneme;
    int32_t count;
    float step_reciprocal;
    const char* text_start;
    const char* text_position;
    int32_t previous_element;
    int32_t current_element;
    uint32_t wait_flag;
    uint32_t hold_flag;
    float h1;
    float h2;
    SpeechResonator output_resonator;
    // The clear voice (controller 6 above 0; 0 after init): the upper formants' input raised by
    // clear_upper_gain, and the output through a band-pass (a high-pass near 1.8 kHz, a steep
    // low-pass near 6.5 kHz) instead of the 12 kHz emphasis.
    uint32_t clear_voice;
    float clear_upper_gain;
    float clear_band_coefficients[speech_clear_sections][5];  // b0, b1, b2, a1, a2 of each section
    float clear_band_state[speech_clear_sections][2];
};
static_assert(sizeof(SpeechSynth) <= speech_state_bytes, "SpeechSynth must fit its reserved block");

struct SpeechPhoneme {
    char code[4];         // up to four ASCII characters, zero-padded
    uint8_t elements[4];  // element indices; 0xFF ends the list early
};

// The element table (built by the first speech_init) and the phoneme table, shared by all instances.
extern float speech_elements[speech_element_count][speech_parameter_count];
extern const SpeechPhoneme speech_phonemes[speech_phoneme_count];

// Stores the sample rate and the constants derived from it for the resonator settings.
void speech_set_rate(SpeechSynth* speech, uint32_t sample_rate);
// Builds the element table, resets, sets defaults (formant scale 1, speed 3).
void speech_init(SpeechSynth* speech);
// Points the resonators at the blank element; the next frame that needs an element reads the text.
void speech_reset(SpeechSynth* speech);
// Copies texts 0 to 63 (absent ones null) and starts at text 0; a null text 0 leaves the speech idle.
void speech_set_texts(SynthState* state, const char* const* texts);
// Advances the text by one synthesizer frame and computes the target parameter set.
void speech_frame(SpeechSynth* speech);
// Processes count stereo samples of the channel buffer in place (left is the source, both sides out).
void speech_render(SpeechSynth* speech, float* buffer, uint32_t count);
// Channel 16 note on: releases a "!" wait.
void speech_note_on(SpeechSynth* speech);
// Channel 16 note off or all-notes-off: releases a "_" hold.
void speech_note_off(SpeechSynth* speech);
// Channel 16 controllers 1 to 7 (values 0 to 127): 4 selects a text (0..62) or the speed (63..127),
// 5 scales every formant frequency by 2^((value - 64) / 128), 6 above 0 selects the clear voice with
// the upper formants' input times value / 16 (0, the default, is the table's own sound); the others
// are ignored.
void speech_controller(SpeechSynth* speech, uint32_t number, uint32_t value);
