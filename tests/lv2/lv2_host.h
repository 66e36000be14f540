// A small LV2 host on lilv for the plugin's tests: it finds the bundle through LV2_PATH, gives the
// plugin URID mapping, a worker and a log, feeds MIDI events and patch messages at frame offsets and
// collects the two outputs. The worker runs between blocks, as a real host's does.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

inline constexpr const char* plugin_uri = "urn:quillmoth:driftwane";

struct HostEvent {
    uint32_t frame;               // within the block
    std::vector<uint8_t> midi;    // a MIDI message, or empty for the path below
    std::string bank_path;        // a patch:Set of the bank property
    bool get_bank = false;        // a patch:Get
};

class UridMap {
public:
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map map_feature{this, &UridMap::map_callback};
    LV2_URID_Unmap unmap_feature{this, &UridMap::unmap_callback};

private:
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
    static LV2_URID map_callback(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmap_callback(LV2_URID_Unmap_Handle handle, LV2_URID urid);
};

// The world with every bundle on LV2_PATH, and the plugin in it.
struct HostWorld {
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    HostWorld();
    ~HostWorld();
    HostWorld(const HostWorld&) = delete;
    HostWorld& operator=(const HostWorld&) = delete;
    LilvNode* uri(const char* text) const { return lilv_new_uri(world, text); }
};

class HostInstance {
public:
    HostInstance(HostWorld& world, double sample_rate);
    ~HostInstance();
    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;
    bool ok() const { return instance_ != nullptr; }

    // One block of `frames` (at most max_block) with its events, in time order; then the worker's
    // answers are delivered (and the worker has run on what this block scheduled). The outputs of
    // the block are left in left() and right().
    void run(uint32_t frames, const std::vector<HostEvent>& events = {});
    // Runs what the worker was asked, and hands its answers to the plugin, as between two blocks.
    void run_worker();
    // Hands the worker's answers to the plugin (the audio thread's part of the worker's round).
    void deliver_responses();
    const float* left() const { return left_.data(); }
    const float* right() const { return right_.data(); }

    void activate();
    void deactivate();
    // Port values (float_type: the URID of atom:Float, for lilv's port value callbacks).
    LV2_URID float_type = 0;
    float gain_db = 0.0f;
    float panic = 0.0f;
    float focus = 1.0f;                                   // the channel the controller ports act on
    float controllers[7] = {0, 0, 0, 0, 0, 0, 127};       // the ports cc1 to cc7
    float latency() const { return latency_; }
    float resets() const { return resets_; }
    // The plugin's requests that the host read its program names again (the MIDNAM update feature).
    uint32_t midnam_updates() const { return midnam_updates_; }
    // While set, the host's worker queue refuses the plugin's requests to free a replaced bank, as a
    // full queue would; frees_scheduled() counts those it took.
    bool refuse_frees = false;
    uint32_t frees_scheduled() const { return frees_scheduled_; }
    // The bank path the plugin reported on its notify port (patch:Set of the bank), "" until it does.
    std::string reported_bank() const { return reported_bank_; }
    uint32_t log_errors() const { return log_errors_; }
    const std::string& log_text() const { return log_text_; }

    // State: saved into a directory (the plugin's file property is copied there or linked as lilv
    // does), restored from a state, or from the world's presets.
    LilvState* save_state(const std::string& directory);
    void restore(const LilvState* state);
    LilvInstance* lilv_instance() { return instance_; }
    const LV2_Feature* const* features() const { return features_.data(); }

    static constexpr uint32_t max_block = 8192;

private:
    HostWorld& world_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    std::vector<float> left_, right_;
    float latency_ = 0.0f;
    float resets_ = 0.0f;
    uint32_t midnam_updates_ = 0;
    uint32_t frees_scheduled_ = 0;
    struct {
        void* handle;
        void (*update)(void* handle);
    } midnam_{this, &HostInstance::midnam_update};
    static void midnam_update(void* handle);
    char reported_bank_[4096] = {};
    alignas(8) std::array<uint8_t, 65536> control_{};
    alignas(8) std::array<uint8_t, 65536> notify_{};
    LV2_Atom_Forge forge_{};
    // Mapped once, so that a block maps nothing (the map allocates).
    LV2_URID midi_event_, patch_set_, patch_get_, patch_property_, patch_value_, bank_, atom_object_, atom_path_,
        atom_chunk_, log_error_;

    // Work scheduled by the plugin (copied into fixed storage: run must not see the host allocate)
    // and the worker's answers.
    std::array<uint8_t, 65536> requests_{};
    size_t request_bytes_ = 0;
    std::array<uint8_t, 65536> responses_{};
    size_t response_bytes_ = 0;
    LV2_Worker_Schedule schedule_{this, &HostInstance::schedule_callback};
    LV2_Log_Log log_{this, &HostInstance::log_printf, &HostInstance::log_vprintf};
    uint32_t log_errors_ = 0;
    std::string log_text_;
    LV2_Feature map_feature_, unmap_feature_, schedule_feature_, log_feature_, midnam_feature_;
    std::vector<const LV2_Feature*> features_;

    void write_events(uint32_t frames, const std::vector<HostEvent>& events);
    void read_notify();
    static LV2_Worker_Status schedule_callback(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond_callback(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    static int log_printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int log_vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list ap);
};

// MIDI helpers.
inline std::vector<uint8_t> note_on(int channel, int key, int velocity) {
    return {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
}
inline std::vector<uint8_t> note_off(int channel, int key) {
    return {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0};
}
inline std::vector<uint8_t> program_change(int channel, int program) {
    return {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)};
}
inline std::vector<uint8_t> control_change(int channel, int controller, int value) {
    return {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller), static_cast<uint8_t>(value)};
}
