// The synthesizer as an LV2 instrument: MIDI in, stereo out, the sound bank as a file property
// compiled by the worker, the bank and the channels' programs in the saved state.
#include <cstdlib>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2_util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include "plugins/lv2/default_bank.h"
#include "plugins/lv2/plugin.h"
#include "plugins/lv2/uris.h"
#include "synth/rate_constants.h"
#include "synth/synth.h"
#include "synth/synth_state.h"

namespace {

// Both ends are accepted: instantiate refuses only a rate outside this closed range.
constexpr double lowest_rate = 22050.0, highest_rate = 96000.0;

// Turns the URIs into integers once, so that the block code can compare types without strings. It
// calls through `map`, so instantiate runs it only after the feature check has passed.
void map_uris(Urids& u, LV2_URID_Map* map) {
    auto m = [map](const char* uri) { return map->map(map->handle, uri); };
    u.atom_Path = m(LV2_ATOM__Path);
    u.atom_Chunk = m(LV2_ATOM__Chunk);
    u.atom_Sequence = m(LV2_ATOM__Sequence);
    u.atom_URID = m(LV2_ATOM__URID);
    u.atom_Object = m(LV2_ATOM__Object);
    u.atom_eventTransfer = m(LV2_ATOM__eventTransfer);
    u.midi_MidiEvent = m(LV2_MIDI__MidiEvent);
    u.patch_Set = m(LV2_PATCH__Set);
    u.patch_Get = m(LV2_PATCH__Get);
    u.patch_property = m(LV2_PATCH__property);
    u.patch_value = m(LV2_PATCH__value);
    u.bank = m(DRIFTWANE_LV2__bank);
    u.bank_data = m(DRIFTWANE_LV2__bankData);
    u.programs = m(DRIFTWANE_LV2__programs);
}

// Also the failure path of instantiate, where the slot is still null and the synthesizer may be;
// delete and free both accept null.
void cleanup(LV2_Handle instance) {
    auto* p = static_cast<DriftwanePlugin*>(instance);
    delete p->slot.load();
    // The list runs through the slots themselves, so the next pointer is read before its slot is
    // deleted.
    while (BankSlot* s = p->retired) {
        p->retired = s->next_retired;
        delete s;
    }
    std::free(p->synth);
    delete p;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    auto* p = new (std::nothrow) DriftwanePlugin();
    if (!p) return nullptr;
    LV2_Log_Log* log = nullptr;
    // The flag after each feature says whether it is required: the log and the MIDNAM update may
    // be absent and stay null, while a missing map or schedule has its URI returned.
    const char* missing = lv2_features_query(features, LV2_LOG__log, &log, false, LV2_URID__map, &p->map, true,
                                             LV2_WORKER__schedule, &p->schedule, true, DRIFTWANE_MIDNAM__update,
                                             &p->midnam, false, nullptr);
    // Set up ahead of the checks because both report their failure through it.
    lv2_log_logger_init(&p->logger, p->map, log);
    // The rates the instrument is made and tested for; every work buffer holds one frame at 96,000 Hz.
    if (!(rate >= lowest_rate && rate <= highest_rate)) {
        // A NaN rate also ends here, as it fails both comparisons and the condition negates them.
        lv2_log_error(&p->logger, "driftwane: a sample rate of %.0f Hz is not supported (22,050 to 96,000 Hz)\n", rate);
        delete p;
        return nullptr;
    }
    if (missing) {
        lv2_log_error(&p->logger, "driftwane: the host lacks the feature %s\n", missing);
        delete p;
        return nullptr;
    }
    map_uris(p->uris, p->map);
    lv2_atom_forge_init(&p->forge, p->map);
    // Rounds to the nearest whole rate: 44099.6 becomes 44100.
    p->sample_rate = static_cast<int32_t>(rate + 0.5);

    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes would become
    // 128.
    const size_t bytes = (synth_state_size() + 63) / 64 * 64;
    p->synth = static_cast<SynthState*>(std::aligned_alloc(64, bytes));
    Bank bank;
    std::string error;
    if (!p->synth || !plugin_default_bank(bank, error)) {
        lv2_log_error(&p->logger, "driftwane: cannot start: %s\n", p->synth ? error.c_str() : "out of memory");
        // From here the synthesizer memory may exist, so a plain delete of the instance would leak
        // it.
        cleanup(p);
        return nullptr;
    }
    // The instance takes ownership of the slot. This first install also gives activate a
    // synthesizer state to read the channel settings from.
    plugin_replace_bank(*p, make_bank_slot(std::move(bank), "").release(), fresh_channel_settings());
    return p;
}

void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    auto* p = static_cast<DriftwanePlugin*>(instance);
    switch (port) {
        case port_control: p->control = static_cast<const LV2_Atom_Sequence*>(data); break;
        case port_notify: p->notify = static_cast<LV2_Atom_Sequence*>(data); break;
        case port_left: p->left = static_cast<float*>(data); break;
        case port_right: p->right = static_cast<float*>(data); break;
        case port_gain: p->gain_port = static_cast<const float*>(data); break;
        case port_panic: p->panic = static_cast<const float*>(data); break;
        case port_latency: p->latency = static_cast<float*>(data); break;
        case port_focus: p->focus = static_cast<const float*>(data); break;
        case port_resets: p->resets_port = static_cast<float*>(data); break;
        default:
            if (port >= port_controller_1 && port < port_controller_1 + controller_port_count)
                p->controllers[port - port_controller_1] = static_cast<const float*>(data);
            break;
    }
}

// A fresh start on the bank being played, keeping every channel's program and controllers.
void activate(LV2_Handle instance) {
    auto* p = static_cast<DriftwanePlugin*>(instance);
    ChannelSettings settings;
    // Copied out first, because the install restarts the same state these settings are read from.
    read_channel_settings(p->synth, settings);
    plugin_install(*p, *p->slot.load(), settings);
    // The next block ramps from this value: with the gain port at -20 dB it moves from 1.0 to 0.1.
    p->gain = 1.0f;
}

void deactivate(LV2_Handle) {}

char* midnam(void* instance) { return plugin_midnam(*static_cast<DriftwanePlugin*>(instance)); }
char* midnam_model(void* instance) { return plugin_midnam_model(*static_cast<DriftwanePlugin*>(instance)); }
// Matches the malloc in copy_out, which returns null when memory runs out; free accepts that too.
void midnam_free(char* text) { std::free(text); }
const MidnamInterface midnam_interface = {midnam, midnam_model, midnam_free};

const void* extension_data(const char* uri) {
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &plugin_worker;
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &plugin_state;
    if (std::strcmp(uri, DRIFTWANE_MIDNAM__interface) == 0) return &midnam_interface;
    return nullptr;
}

const LV2_Descriptor descriptor = {DRIFTWANE_LV2_URI, instantiate, connect_port, activate,
                                   plugin_run,        deactivate,  cleanup,      extension_data};

}  // namespace

bool plugin_default_bank(Bank& bank, std::string& error) {
    return bank_from_bytes(driftwane_default_bank, driftwane_default_bank_size, bank, error);
}

// Leaves `p.slot` alone, so callers can restart on the current bank or bring in a new one. Latency
// and programs are read back from the synthesizer, hence after install_bank.
void plugin_install(DriftwanePlugin& p, const BankSlot& slot, const ChannelSettings& settings) {
    install_bank(p.synth, slot, p.sample_rate, settings);
    sustain_pedal_reset(p.pedal);  // the voices it held are gone
    p.latency_samples = output_latency(p.synth);
    for (int32_t c = 0; c < synth_channel_count; ++c)
        p.programs[c].store(p.synth->controller_bytes[c][controller_program], std::memory_order_relaxed);
    // Stays set until a block runs with the notify port connected.
    p.notify_bank = true;
}

// The old bank is deleted only after the synthesizer has moved to the new one. `slot` must not be
// the one already held, or the bank in use would be freed.
void plugin_replace_bank(DriftwanePlugin& p, BankSlot* slot, const ChannelSettings& settings) {
    plugin_install(p, *slot, settings);
    p.names_changed = true;
    // plugin_midnam copies the names under this lock, so the slot it reads cannot vanish midway.
    std::lock_guard<std::mutex> hold(p.retire_lock);
    delete p.slot.exchange(slot);
}

// Hosts count up from 0 until they get null; there is one plugin here.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
