// The synthesizer set-up behind driftwane-speak.
#include "tools/speak/speak_render.h"

#include <cstddef>

#include "synth/speech/speech.h"
#include "synth/synth.h"

// A one-program patch map: the offset table, then the patch (59 voice and 29 channel parameters,
// polyphony, no modulation routes).
const uint8_t speak_patch_block[] = {
    // program 0 at offset 4
    4, 0, 0, 0,
    // voice: pan, transpose
    64, 64,
    // oscillator 1: mode 1 (triangle/saw), no ring, no transpose or detune, color 0 (falling saw), full volume
    1, 0, 64, 64, 0, 127,
    // oscillators 2 and 3 off
    0, 0, 64, 64, 0, 0,
    0, 0, 64, 64, 0, 0,
    // filters 1 and 2 off, filter 1 only, balance centred
    0, 127, 0, 0, 127, 0, 0, 64,
    // distortion off
    0, 32, 0, 0,
    // envelope 1: instant attack, full sustain held, release, amplify
    0, 0, 127, 64, 48, 127,
    // envelope 2 unused
    0, 0, 0, 64, 0, 0,
    // LFOs silent
    0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,
    // key sync: restart oscillator phases
    1,
    // channel: volume, aux receives and sends, reverb and delay sends, effect order, bass boost off
    127, 0, 0, 0, 0, 0, 0, 0, 0,
    // channel distortion off
    0, 32, 0, 0,
    // chorus dry: amount 64 (wet 0), feedback 0, no delays or modulation
    64, 64, 0, 0, 0, 0, 64,
    // compressor off, output gain 64
    0, 0, 0, 0, 0, 0, 0, 0, 64,
    // polyphony 1, no modulation routes
    1, 0,
};

const uint8_t speak_global_block[22] = {
    // reverb: time, damping, low cut, volume 0
    0, 0, 0, 0,
    // global delay dry: amount 64 (wet 0), feedback 0, no delays or modulation
    64, 64, 0, 0, 0, 0, 64,
    // low cut off, high cut bypassed
    0, 127,
    // main compressor off, output gain 64
    0, 0, 0, 0, 0, 0, 0, 0, 64,
};

double speak_text_seconds(const char* text, int speed, int32_t sample_rate, double max_seconds) {
    SpeechSynth speech{};
    speech_set_rate(&speech, static_cast<uint32_t>(sample_rate));
    speech_init(&speech);
    speech.texts[0] = text;
    speech_controller(&speech, 4, 0);
    speech_controller(&speech, 4, static_cast<uint32_t>(63 + speed));
    const double frame_seconds = 128.0 / 44100.0;  // frame_length follows the rate, so a frame lasts this long at any rate
    const long max_frames = static_cast<long>(max_seconds / frame_seconds);
    // As in the render: one frame before the note on, which releases a leading "!".
    speech_frame(&speech);
    speech_note_on(&speech);
    long frames = 1;
    while (frames < max_frames) {
        speech_frame(&speech);
        ++frames;
        if (speech.wait_flag || speech.hold_flag) break;
        const SpeechPhoneme& phoneme = speech_phonemes[speech.phoneme];
        bool last_slot = speech.slot >= 3 || phoneme.elements[speech.slot + 1] == 0xFF;
        if (*speech.text_position == 0 && last_slot && speech.steps_left == 0 && speech.frame_counter == 0) break;
    }
    return frames * frame_seconds;
}

void speak_render(const SpeakSettings& settings, std::vector<float>& out) {
    struct alignas(64) Line {
        uint8_t bytes[64];
    };
    std::vector<Line> block((synth_state_size() + 63) / 64);
    SynthState* state = reinterpret_cast<SynthState*>(block.data());
    synth_init(state, speak_patch_block, settings.sample_rate);
    synth_set_globals(state, speak_global_block);
    // Text 1 is empty: selecting it after one pass leaves the blank (silence) for the tail.
    const char* texts[speech_text_count] = {settings.text, ""};
    speech_set_texts(state, texts);

    const double tail = 0.25;
    const bool one_pass = !(settings.seconds > 0.0);
    const double speaking =
        one_pass ? speak_text_seconds(settings.text, settings.speed, settings.sample_rate, 120.0) : settings.seconds;
    const uint32_t frame = synth_frame_length(state);
    const uint32_t release = static_cast<uint32_t>(speaking * settings.sample_rate);
    const uint32_t total = one_pass ? release + static_cast<uint32_t>(tail * settings.sample_rate) : release;
    out.assign(2 * static_cast<size_t>(total), 0.0f);

    // Channel 16 (status nibble 15): speed, formant scale and voice, then the note after the first frame.
    const uint8_t controls[] = {0xBF, 4, static_cast<uint8_t>(63 + settings.speed), 5, static_cast<uint8_t>(settings.formant),
                                6, static_cast<uint8_t>(settings.clear), 0xFD};
    const uint8_t note_on[] = {0x9F, static_cast<uint8_t>(settings.note), static_cast<uint8_t>(settings.velocity),
                               0xFD};
    const uint8_t end_of_pass[] = {0xBF, 4, 1, 0x8F, static_cast<uint8_t>(settings.note), 0, 0xFD};
    synth_process_events(state, controls);

    uint32_t done = 0;
    auto render_to = [&](uint32_t end) {
        if (end > total) end = total;
        if (end > done)
            synth_render(state, out.data() + 2 * static_cast<size_t>(done), static_cast<int32_t>(end - done), nullptr, 0);
        done = end;
    };
    render_to(frame);
    synth_process_events(state, note_on);
    render_to(release);
    if (one_pass) {
        synth_process_events(state, end_of_pass);
        render_to(total);
    }
}
