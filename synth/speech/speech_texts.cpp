// Hands the speech synthesizer the tune's texts.
#include "synth/speech/speech.h"
#include "synth/synth.h"

void speech_set_texts(SynthState* state, const char* const* texts) {
    SpeechSynth* speech = static_cast<SpeechSynth*>(synth_speech_state(state));
    for (int i = 0; i < speech_text_count; ++i) speech->texts[i] = texts ? texts[i] : nullptr;
    // No fallback here: a null text 0 leaves the speech idle until controller 4 selects a text.
    speech->text_start = speech->texts[0];
    speech->text_position = speech->texts[0];
}
