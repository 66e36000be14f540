// The plugin instance: the synthesizer, the bank it plays, the ports and what the host gave it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "plugins/lv2/bank_slot.h"
#include "plugins/lv2/sustain_pedal.h"

struct Urids {
    LV2_URID atom_Path, atom_Chunk, atom_Sequence, atom_URID, atom_Object, atom_eventTransfer;
    LV2_URID midi_MidiEvent;
    LV2_URID patch_Set, patch_Get, patch_property, patch_value;
    LV2_URID bank, bank_data, programs;
};

// Messages to the worker and its answers: a path to compile, a slot to free (the audio thread never
// frees); the answer to a load is the new slot.
// A report asks the worker to log that the synthesizer was reset (run itself never logs).
enum WorkKind : uint32_t { work_load = 1, work_free = 2, work_report = 3 };
inline constexpr uint32_t max_path_bytes = 4096;
struct WorkLoad {
    uint32_t kind;
    char path[max_path_bytes];  // zero-terminated; the message is cut after the terminator
};
struct WorkFree {
    uint32_t kind;
    BankSlot* slot;
};
struct WorkReport {
    uint32_t kind;
    uint32_t resets;  // resets so far
};

struct DriftwanePlugin {
    SynthState* synth = nullptr;  // synth_state_size bytes, 64-byte aligned
    int32_t sample_rate = 0;
    Urids uris{};
    LV2_URID_Map* map = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    LV2_Log_Logger logger{};

    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    const float* gain_port = nullptr;
    const float* panic = nullptr;
    float* latency = nullptr;
    const float* focus = nullptr;
    const float* controllers[7] = {};
    float* resets_port = nullptr;
    const struct MidnamUpdate* midnam = nullptr;  // the host's request to read the names again, or none

    // The bank being played, owned by the audio thread between blocks. save reads it under
    // retire_lock, the worker frees a replaced one under the same lock.
    std::atomic<BankSlot*> slot{nullptr};
    std::mutex retire_lock;
    BankSlot* retired = nullptr;  // replaced, waiting for the worker to take them: a list through the slots
    std::atomic<uint8_t> programs[16] = {};  // the channels' programs, for save

    SustainPedal pedal{};
    float gain = 1.0f;         // the gain applied at the end of the last block
    float gain_db = 0.0f;      // the last finite value of the gain port
    int32_t focus_last = 0;    // the focused channel (0 to 15) of the last block
    float controller_last[7] = {0, 0, 0, 0, 0, 0, 127};  // the controller ports' values in the last block
    uint32_t resets = 0;       // times a non-finite output reset the synthesizer
    bool report_resets = false;  // a report for the worker is due
    bool names_changed = false;  // the host is to read the program names again
    float panic_last = 0.0f;   // the trigger's previous value: a rise sends all sound off
    bool notify_bank = false;  // tell the host the bank property's value in the next block
    uint32_t latency_samples = 0;
    LV2_Atom_Forge forge{};
    WorkLoad load_message{};
};

// The built-in bank: the shipped soundtrack's.
bool plugin_default_bank(Bank& bank, std::string& error);
// Starts the synthesizer afresh on `slot` with the channels' settings; notes its latency and programs.
void plugin_install(DriftwanePlugin& p, const BankSlot& slot, const ChannelSettings& settings);
// Installs `slot` (owned from here on) and frees the one it replaces; for instantiate and restore,
// which nothing runs beside.
void plugin_replace_bank(DriftwanePlugin& p, BankSlot* slot, const ChannelSettings& settings);

// Puts a replaced slot on the list of those waiting to be freed (audio thread).
void plugin_retire_slot(DriftwanePlugin& p, BankSlot* slot);
// Hands the replaced slots to the worker to free (audio thread; those it cannot take yet wait).
void plugin_retire_slots(DriftwanePlugin& p);
// The MIDNAM document of the bank's program names on every channel, and its model name; malloc'd.
char* plugin_midnam(DriftwanePlugin& p);
char* plugin_midnam_model(const DriftwanePlugin& p);

void plugin_run(LV2_Handle instance, uint32_t sample_count);
extern const LV2_Worker_Interface plugin_worker;
extern const LV2_State_Interface plugin_state;
