// Saved state: the compiled bank itself, the path it came from and every channel's program. A
// session therefore reopens with the same sound when the file has moved or changed; an empty state
// gives the built-in bank.
#include <cstdlib>
#include <cstring>

#include <lv2/core/lv2_util.h>

#include "plugins/lv2/plugin.h"

namespace {

constexpr uint32_t portable = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

// Stores the bank, then the programs, then the path, and stops at the first store that fails. A
// bank without a path is a complete save, so the status of the programs is returned.
LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features) {
    auto& p = *static_cast<DriftwanePlugin*>(instance);
    const Urids& u = p.uris;
    // Filled under the lock and used after it, so the host's store callback never runs while the
    // lock is held.
    std::vector<uint8_t> bytes;
    std::string path;
    {
        // The worker frees a replaced slot only under this lock, so the one read here stays whole.
        std::lock_guard<std::mutex> hold(p.retire_lock);
        const BankSlot* slot = p.slot.load(std::memory_order_acquire);
        bytes = bank_to_bytes(slot->bank);
        path = slot->path;
    }
    uint8_t programs[16];
    // Each load is whole by itself, but the sixteen are not one snapshot: a program change
    // arriving meanwhile may or may not be included.
    for (int c = 0; c < 16; ++c) programs[c] = p.programs[c].load(std::memory_order_relaxed);
    LV2_State_Status status = store(handle, u.bank_data, bytes.data(), bytes.size(), u.atom_Chunk, portable);
    if (status == LV2_STATE_SUCCESS) status = store(handle, u.programs, programs, sizeof programs, u.atom_Chunk, portable);
    if (status != LV2_STATE_SUCCESS || path.empty()) return status;

    const auto* map_path = static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
    const auto* free_path = static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
    char* abstract = map_path ? map_path->abstract_path(map_path->handle, path.c_str()) : nullptr;
    const char* stored = abstract ? abstract : path.c_str();
    status = store(handle, u.bank, stored, std::strlen(stored) + 1, u.atom_Path, portable);
    if (abstract) {
        // The host allocated this string, so its own free function comes first; std::free serves
        // hosts that offer none.
        if (free_path) free_path->free_path(free_path->handle, abstract);
        else std::free(abstract);
    }
    return status;
}

// Tries the saved bytes, then the saved path, then the built-in bank, building everything in
// locals. The plugin changes only in the last step, so the one error return leaves the bank in use
// as it was.
LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t, const LV2_Feature* const* features) {
    auto& p = *static_cast<DriftwanePlugin*>(instance);
    const Urids& u = p.uris;
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    std::string path;
    const void* value = retrieve(handle, u.bank, &size, &type, &flags);
    if (value && type == u.atom_Path && size > 0) {
        const auto* map_path = static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
        const auto* free_path = static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
        // strnlen stops at the value's size, so a path stored without a closing zero is not read
        // past its end.
        const std::string stored(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
        char* absolute = map_path ? map_path->absolute_path(map_path->handle, stored.c_str()) : nullptr;
        path = absolute ? absolute : stored;
        if (absolute) {
            if (free_path) free_path->free_path(free_path->handle, absolute);
            else std::free(absolute);
        }
    }

    Bank bank;
    std::string error;
    value = retrieve(handle, u.bank_data, &size, &type, &flags);
    // The path read above is kept even when these bytes succeed: it goes into the new slot, and
    // the next save writes it again.
    bool have = value && type == u.atom_Chunk && bank_from_bytes(static_cast<const uint8_t*>(value), size, bank, error);
    if (!have && value) lv2_log_warning(&p.logger, "driftwane: the saved bank is damaged (%s)\n", error.c_str());
    if (!have && !path.empty()) {
        have = compile_bank(path, bank, error);
        if (!have) lv2_log_error(&p.logger, "driftwane: %s\n", error.c_str());
    }
    if (!have) {
        // The built-in bank comes from no file, so the path that failed must not go into its slot.
        path.clear();
        if (!plugin_default_bank(bank, error)) return LV2_STATE_ERR_UNKNOWN;
    }

    ChannelSettings settings = fresh_channel_settings();
    value = retrieve(handle, u.programs, &size, &type, &flags);
    // Only the exact length is copied, which also bounds the memcpy. A state without programs
    // keeps the fresh settings and gives no warning.
    if (value && type == u.atom_Chunk && size == sizeof settings.program) std::memcpy(settings.program, value, size);
    else if (value)
        lv2_log_warning(&p.logger, "driftwane: the saved programs are damaged (%zu bytes where 16 are kept): every channel starts on program 0\n",
                        size);
    plugin_replace_bank(p, make_bank_slot(std::move(bank), path).release(), settings);
    return LV2_STATE_SUCCESS;
}

}  // namespace

const LV2_State_Interface plugin_state = {save, restore};
