// One block: the host's events applied at their frames, the synthesizer rendered between them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <lv2/atom/util.h>

#include "plugins/lv2/midi_input.h"
#include "plugins/lv2/plugin.h"
#include "synth/synth.h"
#include "synth/synth_state.h"

namespace {

// Renders frames [from, to) of the block straight into the host's buffers.
void render(DriftwanePlugin& p, uint32_t from, uint32_t to) {
    // Two events on the same frame, or one at frame 0, give an empty range, which is skipped.
    if (to > from) synth_render(p.synth, p.left + from, static_cast<int32_t>(to - from), p.right + from, 0);
}

// The pedal filter sees the message first. Note-offs it lets go are played before the message
// itself, so a key struck again is released and then starts anew. A consumed message stops here,
// but only after those note-offs have gone out.
void apply_midi(DriftwanePlugin& p, const LV2_Atom* midi) {
    const auto* message = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(midi));
    uint8_t released[pedal_events_bytes];
    bool consumed = false;
    if (sustain_pedal_filter(p.pedal, message, midi->size, consumed, released)) synth_process_events(p.synth, released);
    if (consumed) return;
    uint8_t events[midi_event_bytes];
    const BankSlot& slot = *p.slot.load(std::memory_order_relaxed);
    if (!midi_to_synth_events(message, midi->size, slot.bank, events)) return;
    synth_process_events(p.synth, events);
    if ((events[0] & 0xF0) == 0xC0) {
        const int32_t c = events[0] & 0x0F;
        // Reads the program back from the synthesizer after the event was processed, so save
        // stores what the channel really holds.
        p.programs[c].store(p.synth->controller_bytes[c][controller_program], std::memory_order_relaxed);
    }
}

void all_sound_off(DriftwanePlugin& p) {
    // The events below go straight to the synthesizer and bypass the pedal filter, so the pedal's
    // record of waiting keys has to be cleared here.
    sustain_pedal_reset(p.pedal);
    for (uint8_t c = 0; c < synth_channel_count; ++c) {
        // One status byte serves both controller pairs: 123 (all notes off), then 120 (all sound
        // off), each with value 0, ended by 0xFD.
        const uint8_t events[] = {static_cast<uint8_t>(0xB0 | c), 123, 0, 120, 0, 0xFD};
        synth_process_events(p.synth, events);
    }
}

// A patch:Set of the bank property hands the path to the worker; a patch:Get asks for its value.
void apply_patch(DriftwanePlugin& p, const LV2_Atom_Object* object) {
    const Urids& u = p.uris;
    if (object->body.otype == u.patch_Get) {
        p.notify_bank = true;
        return;
    }
    if (object->body.otype != u.patch_Set) return;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, u.patch_property, &property, u.patch_value, &value, 0);
    // The type is checked before the body is read as a URID, and the size limit keeps the path
    // within the message's buffer.
    if (!property || property->type != u.atom_URID || reinterpret_cast<const LV2_Atom_URID*>(property)->body != u.bank ||
        !value || value->type != u.atom_Path || value->size == 0 || value->size > max_path_bytes)
        return;
    const char* path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    WorkLoad& message = p.load_message;
    message.kind = work_load;
    // The path may arrive without a terminator, so the search stops at the atom's size. A length
    // of max_path_bytes would leave no room for the zero added below.
    const uint32_t length = static_cast<uint32_t>(strnlen(path, value->size));
    if (length == 0 || length >= max_path_bytes) return;
    std::copy(path, path + length, message.path);
    message.path[length] = '\0';
    // Sends only the used part of the message: a path of 6 characters makes 4 + 6 + 1 = 11 bytes
    // instead of the whole structure.
    p.schedule->schedule_work(p.schedule->handle, static_cast<uint32_t>(sizeof message.kind + length + 1), &message);
}

void write_bank_value(DriftwanePlugin& p) {
    const Urids& u = p.uris;
    const BankSlot& slot = *p.slot.load(std::memory_order_relaxed);
    LV2_Atom_Forge& forge = p.forge;
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_frame_time(&forge, 0) || !lv2_atom_forge_object(&forge, &frame, 0, u.patch_Set)) return;
    lv2_atom_forge_key(&forge, u.patch_property);
    lv2_atom_forge_urid(&forge, u.bank);
    lv2_atom_forge_key(&forge, u.patch_value);
    lv2_atom_forge_path(&forge, slot.path.c_str(), static_cast<uint32_t>(slot.path.size()));
    lv2_atom_forge_pop(&forge, &frame);
}

// The gain in dB applied over the block, moving linearly from the last block's gain.
void apply_gain(DriftwanePlugin& p, uint32_t n) {
    const float db = p.gain_db ? std::clamp(*p.gain_db, -60.0f, 12.0f) : 0.0f;
    const float target = std::pow(10.0f, db / 20.0f);
    const float start = p.gain;
    // Steady unity gain leaves the samples untouched; a steady gain other than 1 still has to be
    // applied.
    if (start == target && target == 1.0f) return;
    const float step = n ? (target - start) / static_cast<float>(n) : 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float g = start == target ? target : start + step * static_cast<float>(i + 1);
        p.left[i] *= g;
        p.right[i] *= g;
    }
    p.gain = target;
}

}  // namespace

void plugin_run(LV2_Handle instance, uint32_t sample_count) {
    auto& p = *static_cast<DriftwanePlugin*>(instance);
    const Urids& u = p.uris;
    LV2_Atom_Forge_Frame notify_frame;
    const bool notifying = p.notify != nullptr;
    if (notifying) {
        // On entry the atom's size holds the capacity of the host's buffer. It must be read before
        // the sequence head is written over it.
        lv2_atom_forge_set_buffer(&p.forge, reinterpret_cast<uint8_t*>(p.notify), p.notify->atom.size);
        lv2_atom_forge_sequence_head(&p.forge, &notify_frame, 0);
    }
    // Offers the worker again whatever slots it refused earlier.
    plugin_retire_slots(p);

    const float panic = p.panic ? *p.panic : 0.0f;
    // Only a rise through 0.5 fires, so a trigger held at 1 over several blocks silences the
    // channels once.
    if (panic > 0.5f && p.panic_last <= 0.5f) all_sound_off(p);
    p.panic_last = panic;

    uint32_t done = 0;
    if (p.control) {
        LV2_ATOM_SEQUENCE_FOREACH(p.control, event) {
            const int64_t frames = event->time.frames;
            // Keeps event times inside the block and never running backwards: with 64 frames done
            // in a block of 256, an event at 40 is applied at 64 and one at 300 at 256.
            const uint32_t at = static_cast<uint32_t>(std::clamp<int64_t>(frames, done, sample_count));
            render(p, done, at);
            done = at;
            if (event->body.type == u.midi_MidiEvent)
                apply_midi(p, &event->body);
            else if (event->body.type == u.atom_Object)
                apply_patch(p, reinterpret_cast<const LV2_Atom_Object*>(&event->body));
        }
    }
    // Renders what is left after the last event, or the whole block when there was none. The gain
    // follows once, so its ramp spans the block regardless of how events split it.
    render(p, done, sample_count);
    apply_gain(p, sample_count);

    if (p.latency) *p.latency = static_cast<float>(p.latency_samples);
    if (notifying) {
        if (p.notify_bank) write_bank_value(p);
        p.notify_bank = false;
        lv2_atom_forge_pop(&p.forge, &notify_frame);
    }
}
