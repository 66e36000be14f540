// Set-up and control of the speech synthesizer: rate, init, reset, controllers and note gates.
#include <cmath>

#include "synth/numeric.h"
#include "synth/speech/speech_internal.h"

namespace {

// An absent text reads as this one: the blank element over and over.
const char empty_text[] = "";

// The clear voice's output: a second-order high-pass near 1.8 kHz (Q 1), which takes the weight of
// the first formant and the fundamental off the words, so that the formants above it carry them,
// then an eighth-order Butterworth low-pass near 6.5 kHz as four sections, so that frication,
// bursts and the carrier's top stay out of the air band. Both corners stay below a quarter of the
// rate at low rates.
void set_clear_band(SpeechSynth* speech) {
    constexpr double pi = 3.14159265358979323846;
    constexpr double lowpass_q[speech_clear_sections - 1] = {0.50980, 0.60134, 0.89998, 2.56292};
    const double rate = speech->rates.sample_rate;
    auto section = [&](float* c, double corner, double q, bool high) {
        const double w = 2.0 * pi * std::fmin(corner, 0.25 * rate) / rate, cosine = std::cos(w);
        const double alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        const double edge = high ? (1.0 + cosine) / 2.0 : (1.0 - cosine) / 2.0;
        c[0] = static_cast<float>(edge / a0);
        c[1] = static_cast<float>((high ? -2.0 : 2.0) * edge / a0);
        c[2] = c[0];
        c[3] = static_cast<float>(-2.0 * cosine / a0);
        c[4] = static_cast<float>((1.0 - alpha) / a0);
    };
    section(speech->clear_band_coefficients[0], 1800.0, 1.0, true);
    for (int i = 1; i < speech_clear_sections; ++i) section(speech->clear_band_coefficients[i], 6500.0, lowpass_q[i - 1], false);
}

}  // namespace

void speech_set_rate(SpeechSynth* speech, uint32_t sample_rate) {
    float rate = static_cast<float>(sample_rate);
    speech->rates.sample_rate = rate;
    speech->rates.two_pi_over_rate = 6.28318548f / rate;
    speech->rates.minus_pi_over_rate = -3.14159274f / rate;
}

void speech_reset(SpeechSynth* speech) {
    speech_compute_set(*speech, speech->current_set, speech_blank_element, speech_blank_element, 0.0f);
    for (int i = 0; i < speech_set_size; ++i) speech->target_set[i] = speech->current_set[i];
    speech->previous_element = speech_blank_element;
    speech->current_element = speech_blank_element;
    speech->slot = 4;  // past any element list: the next frame that needs an element reads the text
}

void speech_init(SpeechSynth* speech) {
    speech_build_element_table();
    // The defaults come before the reset so that the blank set is computed with the real formant
    // scale rather than the cleared 0.
    speech->formant_scale = 1.0f;
    speech->speed = 3;
    speech->previous_source = 0.0f;
    speech_reset(speech);
    const char* text = speech->texts[0] ? speech->texts[0] : empty_text;
    speech->text_start = text;
    speech->text_position = text;
    speech_set_resonator(speech->rates, speech->output_coefficients, 12000.0f, 4000.0f, 2.0f);
    set_clear_band(speech);
}

void speech_note_on(SpeechSynth* speech) { speech->wait_flag = 0; }

void speech_note_off(SpeechSynth* speech) { speech->hold_flag = 0; }

void speech_controller(SpeechSynth* speech, uint32_t number, uint32_t value) {
    if (number == 4) {
        if (value < 63) {
            speech_reset(speech);
            const char* text = speech->texts[value] ? speech->texts[value] : empty_text;
            speech->text_start = text;
            speech->text_position = text;
        } else {
            // Value 63 would mean 0 frames per step: a step would never end and the glide position
            // would divide by zero. The slowest meaningful rate, 1, is used instead.
            // Values above 127 do not come from MIDI data bytes; they are held at 127 (64 frames per
            // step) so that step counts stay within range.
            int32_t speed = static_cast<int32_t>(value > 127 ? 127 : value) - 63;
            speech->speed = speed < 1 ? 1 : speed;
        }
    } else if (number == 5) {
        speech->formant_scale = pow2((static_cast<float>(value) - 64.0f) / 128.0f);
    } else if (number == 6) {
        speech->clear_voice = value > 0;
        speech->clear_upper_gain = static_cast<float>(value) / 16.0f;
    }
}
