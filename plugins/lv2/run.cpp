// One block: the host's events applied at their frames, the synthesizer rendered between them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <lv2/atom/util.h>

#include "plugins/lv2/midi_input.h"
#include "plugins/lv2/plugin.h"
#include "plugins/lv2/uris.h"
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

// The gain in dB applied over the block, moving linearly from the last block's gain. A value that is
// not a number keeps the last one that was.
void apply_gain(DriftwanePlugin& p, uint32_t n) {
    if (p.gain_port && !std::isnan(*p.gain_port)) p.gain_db = std::clamp(*p.gain_port, -60.0f, 12.0f);
    const float db = p.gain_db;
    const float target = std::pow(10.0f, db / 20.0f);
    const float start = p.gain;
    if (start == target && target == 1.0f) return;
    const float step = n ? (target - start) / static_cast<float>(n) : 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float g = start == target ? target : start + step * static_cast<float>(i + 1);
        p.left[i] *= g;
        p.right[i] *= g;
    }
    p.gain = target;
}

// The controller ports act on the focused channel: a port whose value changed since the last block
// sends that controller, as a controller event of the tune would. A change of focus sends nothing.
void apply_controller_ports(DriftwanePlugin& p) {
    int32_t focus = p.focus_last;
    if (p.focus && std::isfinite(*p.focus)) focus = std::clamp(static_cast<int32_t>(std::lround(*p.focus)), 1, 16) - 1;
    const bool refocused = focus != p.focus_last;
    p.focus_last = focus;
    for (uint32_t k = 0; k < controller_port_count; ++k) {
        if (!p.controllers[k] || std::isnan(*p.controllers[k])) continue;
        const float value = std::clamp(std::round(*p.controllers[k]), 0.0f, 127.0f);
        if (value == p.controller_last[k]) continue;
        p.controller_last[k] = value;
        if (refocused) continue;
        const uint8_t events[] = {static_cast<uint8_t>(0xB0 | focus), static_cast<uint8_t>(k + 1),
                                  static_cast<uint8_t>(value), 0xFD};
        synth_process_events(p.synth, events);
    }
}

// A stage whose state went non-finite, or is on its way there, shows in the output: the block is
// silenced and the synthesizer started afresh on its bank, every channel keeping its program and
// controllers. Nothing that plays stays near the bound (the main limiter holds the shipped banks
// below 1); a runaway passes it within samples on its way to infinity.
constexpr float runaway_bound = 1000.0f;
void guard_output(DriftwanePlugin& p, uint32_t n) {
    // Written so that a NaN fails the comparison too, and without an early exit, which lets the
    // compiler take the block a vector at a time.
    uint32_t runaway = 0;
    for (uint32_t i = 0; i < n; ++i)
        runaway |= static_cast<uint32_t>(!(std::fabs(p.left[i]) <= runaway_bound)) |
                   static_cast<uint32_t>(!(std::fabs(p.right[i]) <= runaway_bound));
    if (!runaway) return;
    std::fill(p.left, p.left + n, 0.0f);
    std::fill(p.right, p.right + n, 0.0f);
    ChannelSettings settings;
    read_channel_settings(p.synth, settings);
    plugin_install(p, *p.slot.load(std::memory_order_relaxed), settings);
    ++p.resets;
    p.report_resets = true;
}

void send_report(DriftwanePlugin& p) {
    const WorkReport message{work_report, p.resets};
    if (p.schedule->schedule_work(p.schedule->handle, sizeof message, &message) == LV2_WORKER_SUCCESS)
        p.report_resets = false;
}

}  // namespace

void plugin_run(LV2_Handle instance, uint32_t sample_count) {
    auto& p = *static_cast<DriftwanePlugin*>(instance);
    const Urids& u = p.uris;
    LV2_Atom_Forge_Frame notify_frame;
    const bool notifying = p.notify != nullptr;
    if (notifying) {
        lv2_atom_forge_set_buffer(&p.forge, reinterpret_cast<uint8_t*>(p.notify), p.notify->atom.size);
        lv2_atom_forge_sequence_head(&p.forge, &notify_frame, 0);
    }
    plugin_retire_slots(p);

    const float panic = p.panic ? *p.panic : 0.0f;
    if (panic > 0.5f && p.panic_last <= 0.5f) all_sound_off(p);
    p.panic_last = panic;
    apply_controller_ports(p);

    uint32_t done = 0;
    if (p.control) {
        LV2_ATOM_SEQUENCE_FOREACH(p.control, event) {
            const int64_t frames = event->time.frames;
            const uint32_t at = static_cast<uint32_t>(std::clamp<int64_t>(frames, done, sample_count));
            render(p, done, at);
            done = at;
            if (event->body.type == u.midi_MidiEvent)
                apply_midi(p, &event->body);
            else if (event->body.type == u.atom_Object)
                apply_patch(p, reinterpret_cast<const LV2_Atom_Object*>(&event->body));
        }
    }
    render(p, done, sample_count);
    guard_output(p, sample_count);
    apply_gain(p, sample_count);
    if (p.report_resets) send_report(p);
    if (p.names_changed && p.midnam) p.midnam->update(p.midnam->handle);
    p.names_changed = false;

    if (p.latency) *p.latency = static_cast<float>(p.latency_samples);
    if (p.resets_port) *p.resets_port = static_cast<float>(p.resets);
    if (notifying) {
        if (p.notify_bank) write_bank_value(p);
        p.notify_bank = false;
        lv2_atom_forge_pop(&p.forge, &notify_frame);
    }
}
