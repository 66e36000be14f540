// Renders a phoneme text through channel 16 of the whole synthesizer with a plain sawtooth voice held
// under it: the engine of driftwane-speak, also used by the speech tests.
#pragma once

#include <cstdint>
#include <vector>

struct SpeakSettings {
    const char* text = "";
    int note = 57;         // MIDI key of the held voice (57: 110 Hz; key 60 sounds at 130.81 Hz)
    int velocity = 100;    // 1 to 127
    int speed = 3;         // frames per step, 1 to 64 (controller 4 value 63 + speed)
    int formant = 64;      // controller 5 value, 0 to 127 (64: formants unchanged)
    int clear = 0;         // controller 6 value, 0 to 127 (0: the table's voice; above 0 the clear voice)
    double seconds = 0.0;  // length of the render with the text looping; 0: one pass, then 0.25 s of silence
    int32_t sample_rate = 44100;
};

// The patch block: one program, a falling sawtooth through no filter, distortion or effect, with an
// envelope that holds full level while the key is down.
extern const uint8_t speak_patch_block[4 + 90];
// Global parameters that leave the mix untouched: no reverb or delay, no cuts, main compressor off.
extern const uint8_t speak_global_block[22];

// Seconds the speech needs for one pass of the text (up to a "!" or "_" that would stop it),
// capped at max_seconds.
double speak_text_seconds(const char* text, int speed, int32_t sample_rate, double max_seconds);

// Renders the text; out receives interleaved stereo floats. The note goes on after the first frame,
// so that it releases a leading "!". For one pass the speech then switches to an empty text and the
// note ends, so the tail is the blank rather than the text starting over.
void speak_render(const SpeakSettings& settings, std::vector<float>& out);
