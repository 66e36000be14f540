// The worker: compiles a bank the host names off the audio thread, and frees the banks replaced.
// The new bank is installed by work_response, between two blocks.
#include <cstring>

#include "plugins/lv2/plugin.h"

namespace {

LV2_Worker_Status work(LV2_Handle instance, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
    auto& p = *static_cast<DriftwanePlugin*>(instance);
    uint32_t kind = 0;
    if (size < sizeof kind) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&kind, data, sizeof kind);
    if (kind == work_free && size == sizeof(WorkFree)) {
        WorkFree message;
        std::memcpy(&message, data, sizeof message);
        std::lock_guard<std::mutex> hold(p.retire_lock);
        delete message.slot;
        return LV2_WORKER_SUCCESS;
    }
    if (kind == work_report && size == sizeof(WorkReport)) {
        WorkReport message;
        std::memcpy(&message, data, sizeof message);
        lv2_log_warning(&p.logger, "driftwane: the synthesizer's output went non-finite and it was reset (%u times)\n",
                        message.resets);
        return LV2_WORKER_SUCCESS;
    }
    if (kind != work_load || size <= sizeof kind) return LV2_WORKER_ERR_UNKNOWN;
    const char* text = static_cast<const char*>(data) + sizeof kind;
    const std::string path(text, strnlen(text, size - sizeof kind));
    Bank bank;
    std::string error;
    if (!compile_bank(path, bank, error)) {
        lv2_log_error(&p.logger, "driftwane: %s\n", error.c_str());
        return LV2_WORKER_ERR_UNKNOWN;
    }
    BankSlot* slot = make_bank_slot(std::move(bank), path).release();
    if (respond(handle, sizeof slot, &slot) != LV2_WORKER_SUCCESS) {
        delete slot;
        return LV2_WORKER_ERR_NO_SPACE;
    }
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status work_response(LV2_Handle instance, uint32_t size, const void* body) {
    auto& p = *static_cast<DriftwanePlugin*>(instance);
    if (size != sizeof(BankSlot*)) return LV2_WORKER_ERR_UNKNOWN;
    BankSlot* slot;
    std::memcpy(&slot, body, sizeof slot);
    ChannelSettings settings;
    read_channel_settings(p.synth, settings);
    plugin_install(p, *slot, settings);
    plugin_retire_slot(p, p.slot.exchange(slot));
    plugin_retire_slots(p);
    p.names_changed = true;
    return LV2_WORKER_SUCCESS;
}

}  // namespace

// However many banks replace one another before the worker can take them, none is lost: the
// waiting ones are linked through the slots themselves, so the list needs no storage of its own.
void plugin_retire_slot(DriftwanePlugin& p, BankSlot* slot) {
    if (!slot) return;
    slot->next_retired = p.retired;
    p.retired = slot;
}

void plugin_retire_slots(DriftwanePlugin& p) {
    while (BankSlot* waiting = p.retired) {
        BankSlot* next = waiting->next_retired;  // read first: once scheduled, the worker may free it
        const WorkFree message{work_free, waiting};
        if (p.schedule->schedule_work(p.schedule->handle, sizeof message, &message) != LV2_WORKER_SUCCESS) return;
        p.retired = next;
    }
}

const LV2_Worker_Interface plugin_worker = {work, work_response, nullptr};
