// Once per synthesizer frame: steps through the text's phonemes and their elements and computes the
// target parameter set for the point reached in the glide from the previous element.
#include <cmath>

#include "synth/numeric.h"
#include "synth/speech/speech_internal.h"

namespace {

constexpr uint8_t no_element = 0xFF;

// Caps a count so that count x dur x speed (dur at most 16, speed at most 64) stays within int32.
constexpr int32_t max_count = 65535;

// Reads an optional count and a phoneme code at the text position.
void parse_item(SpeechSynth* speech) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(speech->text_position);
    int32_t count = 0;
    while (*text >= '0' && *text <= '9') {
        count = count * 10 + (*text - '0');
        if (count > max_count) count = max_count;
        ++text;
    }
    speech->count = count == 0 ? 1 : count;

    speech->phoneme = speech_blank_phoneme;
    int length = 1;
    for (int p = 0; p < speech_blank_phoneme; ++p) {
        const char* code = speech_phonemes[p].code;
        int j = 0;
        // The terminator never matches a code character, so the comparison stops at it.
        while (j < 4 && code[j] != 0 && text[j] != 0 && (text[j] | 0x20) == (code[j] | 0x20)) ++j;
        if (j == 4 || code[j] == 0) {
            speech->phoneme = p;
            length = j;
            break;
        }
    }
    // An unmatched character is consumed as a blank; a terminator right after a count is left in
    // place, so the next element read sees the end of the text.
    if (speech->phoneme == speech_blank_phoneme && *text == 0) length = 0;
    speech->text_position = reinterpret_cast<const char*>(text + length);
    speech->slot = 0;
}

void start_element(SpeechSynth* speech) {
    speech->previous_element = speech->current_element;
    speech->current_element = speech_phonemes[speech->phoneme].elements[speech->slot];
    int32_t steps = speech->count * round_to_int32(speech_elements[speech->current_element][speech_dur]);
    speech->steps_left = steps < 1 ? 1 : steps;
    speech->step_reciprocal = 1.0f / static_cast<float>(speech->steps_left * speech->speed);
}

// Moves to the next element of the phoneme, or of the text. False when a "!" or "_" stops the text.
bool next_element(SpeechSynth* speech) {
    speech->slot += 1;
    if (speech->slot < 4 && speech_phonemes[speech->phoneme].elements[speech->slot] != no_element) {
        start_element(speech);
        return true;
    }
    char c = *speech->text_position;
    if (c == 0) {
        // The text starts over with one blank frame step before its first item.
        speech->text_position = speech->text_start;
        speech->count = 1;
        speech->frame_counter = 1;
        speech->phoneme = speech_blank_phoneme;
        speech->slot = 0;
        c = *speech->text_position;
        if (c != 0 && c != '!' && c != '_') parse_item(speech);
        start_element(speech);
        return true;
    }
    if (c == '!' || c == '_') {
        if (c == '!')
            speech->wait_flag = 1;
        else
            speech->hold_flag = 1;
        speech->text_position += 1;
        speech->steps_left = 0;
        speech->frame_counter = 0;
        return false;
    }
    parse_item(speech);
    start_element(speech);
    return true;
}

}  // namespace

void speech_frame(SpeechSynth* speech) {
    if (speech->hold_flag || speech->wait_flag || speech->text_position == nullptr) return;
    if (speech->frame_counter <= 0) {
        speech->frame_counter = speech->speed;
        if (speech->steps_left <= 0 && !next_element(speech)) return;
        speech->steps_left -= 1;
    }
    speech->frame_counter -= 1;

    float t = static_cast<float>(speech->steps_left * speech->speed + speech->frame_counter);
    float u = t * speech->step_reciprocal;
    // A speed raised in mid-element would carry u past 1 and extrapolate beyond the previous element
    // (negative bandwidths make a resonator unstable): hold it at the previous element instead.
    if (u > 1.0f) u = 1.0f;
    const float* current = speech_elements[speech->current_element];
    const float* previous = speech_elements[speech->previous_element];
    float x = u > 0.0f ? std::pow(u, previous[speech_rank] / current[speech_rank]) : 0.0f;
    // Elements whose dominance differs by more than 8 ranks do not glide: the current one takes over.
    int other = std::fabs(current[speech_rank] - previous[speech_rank]) > 8.0f ? speech->current_element
                                                                                : speech->previous_element;
    speech_compute_set(*speech, speech->target_set, speech->current_element, other, x);
}
