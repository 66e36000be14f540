/*
 * Plays the host's side of LV2 for the tests: it finds the plugin through lilv, instantiates it
 * with the features it needs and runs it on buffers the instance owns. Each run writes the events
 * to the control port, calls the plugin and then reads the bank path announced on the notify port.
 * The worker callbacks only queue data; a test moves it on with run_worker and then
 * deliver_responses, and so decides when a bank load advances. An instance keeps a reference to
 * its HostWorld and that world's URID map, so the world must outlive it.
 */
#include "tests/lv2/lv2_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

// Numbers start at 1 because LV2 reserves 0 for "no URID". The first URI gets 1 and is stored at
// index 0; mapping it again finds the existing entry and returns 1 once more.
LV2_URID UridMap::map(const char* uri) {
    const auto [at, fresh] = ids_.emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
    if (fresh) uris_.push_back(uri);
    return at->second;
}

const char* UridMap::unmap(LV2_URID urid) const {
    // Zero and numbers never handed out give null.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

LV2_URID UridMap::map_callback(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<UridMap*>(handle)->map(uri);
}

const char* UridMap::unmap_callback(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<UridMap*>(handle)->unmap(urid);
}

// Lilv searches LV2_PATH for bundles. The plugin pointer is null if none of them holds the URI,
// which callers check; it belongs to the world, so only the query node is freed here.
HostWorld::HostWorld() {
    world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* node = uri(plugin_uri);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
}

HostWorld::~HostWorld() { lilv_world_free(world); }

// The audio buffers hold max_block samples, the upper limit for the frames of one run. If the
// plugin is missing or fails to instantiate, the constructor returns early and leaves the instance
// null.
HostInstance::HostInstance(HostWorld& world, double sample_rate)
    : world_(world), left_(max_block), right_(max_block) {
    map_feature_ = {LV2_URID__map, &world_.urids.map_feature};
    unmap_feature_ = {LV2_URID__unmap, &world_.urids.unmap_feature};
    schedule_feature_ = {LV2_WORKER__schedule, &schedule_};
    log_feature_ = {LV2_LOG__log, &log_};
    midnam_feature_ = {"http://ardour.org/lv2/midnam#update", &midnam_};
    // LV2 expects a null-terminated array. Its entries point at members of this object, so the
    // object has to stay at one address while the plugin lives.
    features_ = {&map_feature_, &unmap_feature_, &schedule_feature_, &log_feature_, &midnam_feature_, nullptr};
    lv2_atom_forge_init(&forge_, &world_.urids.map_feature);
    UridMap& u = world_.urids;
    float_type = u.map(LV2_ATOM__Float);
    midi_event_ = u.map(LV2_MIDI__MidiEvent);
    patch_set_ = u.map(LV2_PATCH__Set);
    patch_get_ = u.map(LV2_PATCH__Get);
    patch_property_ = u.map(LV2_PATCH__property);
    patch_value_ = u.map(LV2_PATCH__value);
    bank_ = u.map("urn:quillmoth:driftwane#bank");
    atom_object_ = u.map(LV2_ATOM__Object);
    atom_path_ = u.map(LV2_ATOM__Path);
    atom_chunk_ = u.map(LV2_ATOM__Chunk);
    log_error_ = u.map(LV2_LOG__Error);
    if (!world_.plugin) return;
    instance_ = lilv_plugin_instantiate(world_.plugin, sample_rate, features_.data());
    if (!instance_) return;
    // This is null for a plugin without a worker interface, hence the checks in the two worker
    // loops.
    worker_ = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    // Looking ports up by symbol keeps the wiring right if their indices change.
    auto port = [&](const char* symbol) {
        LilvNode* node = lilv_new_string(world_.world, symbol);
        const LilvPort* p = lilv_plugin_get_port_by_symbol(world_.plugin, node);
        lilv_node_free(node);
        return lilv_port_get_index(world_.plugin, p);
    };
    lilv_instance_connect_port(instance_, port("control"), control_.data());
    lilv_instance_connect_port(instance_, port("notify"), notify_.data());
    lilv_instance_connect_port(instance_, port("out_left"), left_.data());
    lilv_instance_connect_port(instance_, port("out_right"), right_.data());
    lilv_instance_connect_port(instance_, port("gain"), &gain_db);
    lilv_instance_connect_port(instance_, port("panic"), &panic);
    lilv_instance_connect_port(instance_, port("latency"), &latency_);
    lilv_instance_connect_port(instance_, port("focus"), &focus);
    // k = 0 connects "cc1" and k = 6 connects "cc7".
    for (int k = 0; k < 7; ++k)
        lilv_instance_connect_port(instance_, port(("cc" + std::to_string(k + 1)).c_str()), &controllers[k]);
    lilv_instance_connect_port(instance_, port("resets"), &resets_);
    // Activation comes after the ports are connected and before the first run, so a constructed
    // instance is ready to play.
    activate();
}

HostInstance::~HostInstance() {
    if (!instance_) return;
    deactivate();
    // Requests still queued, such as banks to free, are carried out while the instance they refer
    // to exists.
    run_worker();
    lilv_instance_free(instance_);
}

void HostInstance::activate() { lilv_instance_activate(instance_); }
void HostInstance::deactivate() { lilv_instance_deactivate(instance_); }

void HostInstance::write_events(uint32_t frames, const std::vector<HostEvent>& events) {
    lv2_atom_forge_set_buffer(&forge_, control_.data(), control_.size());
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge_, &sequence, 0);
    // Events are written in the order given, and an atom sequence must ascend in time, so callers
    // pass them sorted by frame.
    for (const HostEvent& e : events) {
        lv2_atom_forge_frame_time(&forge_, e.frame < frames ? e.frame : frames);
        // MIDI bytes take precedence: an event that has them ignores its bank fields.
        if (!e.midi.empty()) {
            lv2_atom_forge_atom(&forge_, static_cast<uint32_t>(e.midi.size()), midi_event_);
            lv2_atom_forge_write(&forge_, e.midi.data(), static_cast<uint32_t>(e.midi.size()));
            continue;
        }
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge_, &object, 0, e.get_bank ? patch_get_ : patch_set_);
        // A Get carries no properties; a Set names the bank property and the path to load.
        if (!e.get_bank) {
            lv2_atom_forge_key(&forge_, patch_property_);
            lv2_atom_forge_urid(&forge_, bank_);
            lv2_atom_forge_key(&forge_, patch_value_);
            lv2_atom_forge_path(&forge_, e.bank_path.c_str(), static_cast<uint32_t>(e.bank_path.size() + 1));
        }
        // Closes the object. Until then the forge counts everything written towards its size, so
        // the next event would become part of it.
        lv2_atom_forge_pop(&forge_, &object);
    }
    lv2_atom_forge_pop(&forge_, &sequence);
}

void HostInstance::read_notify() {
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        if (event->body.type != atom_object_) continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != patch_set_) continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // A key missing from the object leaves its pointer null. The final 0 ends the argument
        // list.
        lv2_atom_object_get(object, patch_property_, &property, patch_value_, &value, 0);
        if (!property || !value || value->type != atom_path_) continue;
        // A longer path is cut so that the terminator still fits. If one run announces several
        // banks, the last one stays.
        const uint32_t n = value->size < sizeof reported_bank_ - 1 ? value->size : sizeof reported_bank_ - 1;
        std::memcpy(reported_bank_, LV2_ATOM_BODY_CONST(value), n);
        reported_bank_[n] = '\0';
    }
}

void HostInstance::run(uint32_t frames, const std::vector<HostEvent>& events) {
    write_events(frames, events);
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notify_.data());
    // Before a run the host states the room for the body of the output sequence and marks it as a
    // chunk. The plugin overwrites this header with its own sequence, so it is set again each
    // time.
    notify->atom.size = static_cast<uint32_t>(notify_.size() - sizeof(LV2_Atom));
    notify->atom.type = atom_chunk_;
    lilv_instance_run(instance_, frames);
    read_notify();
}

// Requests lie end to end, each a 4-byte size followed by its body, so a 16-byte request advances
// the position by 20. Answers given during work are queued by respond_callback and reach the
// plugin only through deliver_responses.
void HostInstance::run_worker() {
    size_t at = 0;
    while (worker_ && at < request_bytes_) {
        uint32_t size;
        // Bodies of any length leave the next size unaligned, so it is copied out and not read
        // through a pointer.
        std::memcpy(&size, requests_.data() + at, sizeof size);
        worker_->work(lilv_instance_get_handle(instance_), &HostInstance::respond_callback, this, size,
                      requests_.data() + at + sizeof size);
        at += sizeof size + size;
    }
    request_bytes_ = 0;
}

void HostInstance::deliver_responses() {
    size_t at = 0;
    while (worker_ && at < response_bytes_) {
        uint32_t size;
        std::memcpy(&size, responses_.data() + at, sizeof size);
        worker_->work_response(lilv_instance_get_handle(instance_), size, responses_.data() + at + sizeof size);
        at += sizeof size + size;
    }
    response_bytes_ = 0;
    // end_run is optional in the worker interface, hence the null check. It is called even when no
    // response was waiting.
    if (worker_ && worker_->end_run) worker_->end_run(lilv_instance_get_handle(instance_));
}

namespace {

LV2_Worker_Status append(std::array<uint8_t, 65536>& storage, size_t& used, uint32_t size, const void* data) {
    // A record that does not fit is refused whole and the queue stays as it was. Records of 16
    // bytes take 20 each, so 3,276 of them fit.
    if (used + sizeof size + size > storage.size()) return LV2_WORKER_ERR_NO_SPACE;
    std::memcpy(storage.data() + used, &size, sizeof size);
    std::memcpy(storage.data() + used + sizeof size, data, size);
    used += sizeof size + size;
    return LV2_WORKER_SUCCESS;
}

}  // namespace

LV2_Worker_Status HostInstance::schedule_callback(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    auto* self = static_cast<HostInstance*>(handle);
    // A request to free a bank: its kind (2) and the slot's pointer.
    uint32_t kind = 0;
    // A request too short to hold a kind leaves it 0 and is queued like any other.
    if (size >= sizeof kind) std::memcpy(&kind, data, sizeof kind);
    // Sixteen bytes are a 4-byte kind, 4 bytes of padding and an 8-byte pointer.
    const bool frees = kind == 2 && size == 16;
    // Reports the same status as a queue that is really full, but for frees alone, so bank loads
    // still get through.
    if (frees && self->refuse_frees) return LV2_WORKER_ERR_NO_SPACE;
    const LV2_Worker_Status status = append(self->requests_, self->request_bytes_, size, data);
    // Counts accepted requests only; a refused one is counted when the plugin asks again and
    // succeeds.
    if (frees && status == LV2_WORKER_SUCCESS) ++self->frees_scheduled_;
    return status;
}

void HostInstance::midnam_update(void* handle) { ++static_cast<HostInstance*>(handle)->midnam_updates_; }

LV2_Worker_Status HostInstance::respond_callback(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    auto* self = static_cast<HostInstance*>(handle);
    return append(self->responses_, self->response_bytes_, size, data);
}

int HostInstance::log_printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = log_vprintf(handle, type, format, ap);
    va_end(ap);
    return n;
}

int HostInstance::log_vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list ap) {
    auto* self = static_cast<HostInstance*>(handle);
    char line[1024];
    // Text past 1,023 characters is cut from the stored line, while the return value is the full
    // length, as with printf. Messages of every type are kept, but only errors are counted.
    const int n = std::vsnprintf(line, sizeof line, format, ap);
    if (type == self->log_error_) ++self->log_errors_;
    self->log_text_ += line;
    return n;
}

namespace {

// Lilv calls this for port values while it saves a state. Only gain and panic are offered; any
// other symbol gets null and size 0. The pointer leads to the live member, so the instance must
// exist during the save.
const void* port_value(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
    auto* self = static_cast<HostInstance*>(user);
    *size = sizeof(float);
    *type = self->float_type;
    if (std::strcmp(symbol, "gain") == 0) return &self->gain_db;
    if (std::strcmp(symbol, "panic") == 0) return &self->panic;
    *size = 0;
    return nullptr;
}

// The counterpart of port_value. It writes to the members the ports are connected to, so the
// plugin sees restored values at its next run. Values of another size than a float are ignored.
void set_port_value(const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
    auto* self = static_cast<HostInstance*>(user);
    if (size != sizeof(float)) return;
    if (std::strcmp(symbol, "gain") == 0) std::memcpy(&self->gain_db, value, size);
    if (std::strcmp(symbol, "panic") == 0) std::memcpy(&self->panic, value, size);
}

}  // namespace

// The caller owns the returned state and frees it with lilv; it is null if lilv could not create
// one. The state is also written to state.ttl in the directory.
LilvState* HostInstance::save_state(const std::string& directory) {
    UridMap& u = world_.urids;
    LilvState* state = lilv_state_new_from_instance(world_.plugin, instance_, &u.map_feature, nullptr, nullptr, nullptr,
                                                    directory.c_str(), port_value, this,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    if (state) lilv_state_save(world_.world, &u.map_feature, &u.unmap_feature, state, nullptr, directory.c_str(), "state.ttl");
    return state;
}

void HostInstance::restore(const LilvState* state) {
    lilv_state_restore(state, instance_, set_port_value, this, 0, features_.data());
}
