// MIDI-like channel messages with running status: voice allocation, note start and release,
// programs and controllers, and the channel-16 messages for the speech synthesizer.
#include <cstring>

#include "synth/fpu_mode.h"
#include "synth/patch.h"
#include "synth/synth.h"
#include "synth/synth_state.h"

namespace {

constexpr uint8_t end_of_events = 0xFD;

// The voice a new note on channel takes, or -1 when the channel's patch allows no voice at all.
int32_t choose_voice(const SynthState& state, int32_t channel, uint32_t polyphony) {
    int32_t owned = 0;
    for (int32_t v = 0; v < synth_voice_count; ++v) owned += state.voice_map[v] == channel;

    // Every search keeps the strictly smallest stamp, starting from alloc_counter, so among equal stamps
    // the lowest-numbered voice wins; released voices (gate 0) are preferred over held ones.
    auto oldest = [&](auto&& eligible) {
        int32_t best = -1;
        uint32_t best_stamp = state.alloc_counter;
        for (int32_t v = 0; v < synth_voice_count; ++v)
            if (eligible(v) && state.voice_stamp[v] < best_stamp) {
                best = v;
                best_stamp = state.voice_stamp[v];
            }
        return best;
    };

    if (static_cast<uint32_t>(owned) >= polyphony) {
        // At its polyphony a channel steals only from itself (polyphony 0 finds nothing).
        int32_t v = oldest([&](int32_t i) { return state.voice_map[i] == channel && state.voices[i].gate == 0; });
        if (v < 0) v = oldest([&](int32_t i) { return state.voice_map[i] == channel; });
        return v;
    }
    for (int32_t v = 0; v < synth_voice_count; ++v)
        if (state.voice_map[v] < 0) return v;
    int32_t v = oldest([&](int32_t i) { return state.voices[i].gate == 0; });
    if (v < 0) v = oldest([](int32_t) { return true; });
    return v;
}

void note_on(SynthState& state, int32_t channel, int32_t key, uint32_t velocity) {
    if (channel == speech_channel) speech_note_on(&state.speech);
    const uint8_t* patch = find_patch(state.patch_map, state.controller_bytes[channel][controller_program]);
    const int32_t v = choose_voice(state, channel, patch[patch_polyphony_offset]);
    if (v < 0) return;
    state.voice_map[v] = channel;
    state.channel_last_voice[channel] = v;
    state.voice_stamp[v] = state.alloc_counter;
    state.alloc_counter += 1;
    VoiceState& voice = state.voices[v];
    // Uses the voice's previous note and velocity; the next frame start recomputes with the new ones.
    voice_update_parameters(voice, state.voice_params[v], patch, state.controller_bytes[channel], state.rate);
    voice_note_start(voice, key, static_cast<float>(velocity), state.rate);
}

void note_off(SynthState& state, int32_t channel, int32_t key) {
    if (channel == speech_channel) speech_note_off(&state.speech);
    for (int32_t v = 0; v < synth_voice_count; ++v) {
        VoiceState& voice = state.voices[v];
        if (state.voice_map[v] == channel && voice.note == key && voice.gate) {
            voice.gate = 0;
            return;  // only the lowest-numbered match
        }
    }
}

void control_change(SynthState& state, int32_t channel, uint32_t controller, uint32_t value) {
    if (controller >= 1 && controller <= 7) {
        state.controller_bytes[channel][controller] = static_cast<uint8_t>(value);
        if (channel == speech_channel) speech_controller(&state.speech, controller, value);
    } else if (controller == 120) {  // all sound off
        for (int32_t v = 0; v < synth_voice_count; ++v)
            if (state.voice_map[v] == channel) {
                voice_reset(state.voices[v], state.samples_rendered, v);
                state.voice_map[v] = -1;
            }
    } else if (controller >= 123 && controller <= 127) {  // all notes off
        if (channel == speech_channel) speech_note_off(&state.speech);
        for (int32_t v = 0; v < synth_voice_count; ++v)
            if (state.voice_map[v] == channel) state.voices[v].gate = 0;
    }
}

void program_change(SynthState& state, int32_t channel, uint32_t data) {
    const uint8_t program = static_cast<uint8_t>(data & 0x7F);
    uint8_t* bytes = state.controller_bytes[channel];
    if (program != bytes[controller_program]) {
        bytes[controller_program] = program;
        for (int32_t v = 0; v < synth_voice_count; ++v)
            if (state.voice_map[v] == channel) state.voice_map[v] = -1;  // freed at once, no release
    }
    std::memset(bytes + 1, 0, 6);  // controllers 1 to 6; 7 keeps its value
}

}  // namespace

void synth_process_events(SynthState* state, const uint8_t* events) {
    FpuModeGuard fpu;
    const uint8_t* at = events;
    for (;;) {
        if (*at & 0x80) {
            if (*at == end_of_events) return;
            state->running_status = *at++;
        }
        const uint32_t status = state->running_status;
        if (!(status & 0x80)) return;  // data bytes before any status
        const int32_t channel = static_cast<int32_t>(status & 0x0F);
        // Channel message handlers take their data bytes as they come, whatever their top bit, except
        // the terminator: wherever it stands the string ends there, and a message it cuts short is
        // dropped. The bytes are checked in order, so nothing after the terminator is read.
        const uint32_t kind = status >> 4;
        if (kind >= 0x8 && kind <= 0xE) {
            const int data_bytes = kind == 0xC || kind == 0xD ? 1 : 2;
            for (int i = 0; i < data_bytes; ++i)
                if (at[i] == end_of_events) return;
        }
        switch (kind) {
            case 0x8: note_off(*state, channel, at[0]); at += 2; break;
            case 0x9:
                if (at[1] == 0)
                    note_off(*state, channel, at[0]);
                else
                    note_on(*state, channel, at[0], at[1]);
                at += 2;
                break;
            case 0xA: at += 2; break;  // key pressure
            case 0xB: control_change(*state, channel, at[0], at[1]); at += 2; break;
            case 0xC: program_change(*state, channel, at[0]); at += 1; break;
            case 0xD: at += 1; break;  // channel pressure
            case 0xE: at += 2; break;  // pitch bend
            default:
                if (status == 0xFF) {
                    // Reset. synth_init clears the running status, so the data bytes that may follow
                    // end the string at the next step.
                    synth_init(state, state->patch_map, state->sample_rate);
                } else {
                    // Other system messages carry no data. Data bytes after one are skipped up to the
                    // next status byte or the terminator, never beyond it.
                    while (!(*at & 0x80)) ++at;
                }
                break;
        }
    }
}
