#include "platform/sdl2/sdl2_sound.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/ring_region.h"

namespace platform {
namespace {

// SDL's device buffer: 4,096 samples (92.9 ms) per callback. SDL asks the audio server for about
// one such buffer of latency; 512 samples (11.6 ms) left the server dry whenever SDL's thread was
// held up for a few milliseconds on a busy machine (a PulseAudio null sink under full CPU load: a
// gap of silence, then the late samples dropped), and 2,048 still did once in two minutes. The
// ring (371.5 ms) keeps twice that buffer as room for the fill thread's 21 ms period; the latency
// does not reach the pictures, which follow the heard position below.
constexpr uint32_t device_buffer_samples = 4096;
// What the cursor model lets the device hold before it counts the excess as played: the buffer
// being played and the one just handed over. It bounds the model's drift against a card whose
// clock runs faster than the performance counter.
constexpr uint32_t max_queued_buffers = 2;
// How much later than the model's queue lasts a callback may come before it counts as an
// underrun: audio servers hold a little more than SDL's buffer, and SDL's thread wakes with a few
// milliseconds of jitter, so only lateness well beyond that is counted.
constexpr uint32_t underrun_tolerance_divisor = 4;  // a quarter of the device buffer
// A device whose sound server went away is opened again this often (in seconds) until it opens.
constexpr uint32_t reopen_interval_seconds = 3;

// SoundDevice stays opaque (each backend has its own record): handles are cast to and from this.
struct Sdl2Sound {
    SDL_AudioDeviceID id = 0;
    uint8_t* ring = nullptr;
    uint32_t ring_bytes = 0;
    uint32_t bytes_per_second = 0;
    uint32_t block_align = 4;
    uint32_t max_queued = 0;      // bytes
    uint64_t tolerance = 0;       // bytes
    bool playing = false;

    // Shared with SDL's audio thread. The callback copies the ring out under the mutex; unlock takes
    // it too, so every write into the ring happens before the callback that later reads it.
    std::mutex mutex;
    uint32_t consumed = 0;        // ring offset of the first byte the callback has not taken
    uint64_t taken = 0;           // bytes the callback has taken in all
    uint64_t written = 0;         // stream bytes written into the ring (the silent first lap included)
    // The device model: what the callbacks handed over and the device has not played yet, as of
    // the last callback. What is heard is what was taken minus that, advancing in real time.
    uint64_t queued = 0;
    uint64_t heard_at_callback = 0;
    uint64_t last_counter = 0;    // performance counter at the last callback
    bool any_callback = false;
    SoundHealth health;

    // The server's loss. From the loss until a new device's callbacks come steadily (its server
    // starts a stream with a pause of its own), the cursor runs in real time from what had been
    // heard, and a callback reads the ring from there. The reopening runs under the output's fill
    // lock (the cursor's readers); the mutex guards what the callback shares.
    SDL_AudioSpec want{};
    bool lost = false;            // the device is closed: no callbacks
    bool realtime = false;        // the cursor runs in real time (lost, or a new device starting)
    uint64_t real_heard = 0;      // stream bytes heard by that clock
    uint64_t real_counter = 0;    // performance counter it has reached
    uint32_t steady_callbacks = 0;
    uint32_t buffer_bytes = 0;    // SDL's buffer of the device
    bool device_open = true;
    bool subsystem_held = true;   // this device's hold on SDL's audio subsystem
    uint64_t next_reopen = 0;     // performance counter of the next attempt
};

Sdl2Sound* from(SoundDevice* handle) { return reinterpret_cast<Sdl2Sound*>(handle); }

uint64_t bytes_since(const Sdl2Sound& device, uint64_t counter) {
    const uint64_t elapsed = counter - device.last_counter;
    const uint64_t bytes = elapsed * device.bytes_per_second / SDL_GetPerformanceFrequency();
    return bytes - bytes % device.block_align;
}

void advance_real_time(Sdl2Sound& device, uint64_t now);
bool resynchronised(Sdl2Sound& device, uint64_t now);

// The next `bytes` of the ring into SDL's stream, from where the callbacks have reached.
void copy_out(Sdl2Sound& device, Uint8* stream, uint32_t bytes) {
    for (uint32_t left = bytes; left > 0;) {
        const uint32_t n = left < device.ring_bytes - device.consumed ? left : device.ring_bytes - device.consumed;
        std::memcpy(stream, device.ring + device.consumed, n);
        stream += n;
        left -= n;
        device.consumed = (device.consumed + n) % device.ring_bytes;
    }
    device.taken += bytes;
}

void audio_callback(void* user, Uint8* stream, int len) {
    Sdl2Sound* device = static_cast<Sdl2Sound*>(user);
    std::lock_guard<std::mutex> guard(device->mutex);
    const uint32_t bytes = static_cast<uint32_t>(len);
    const uint64_t now = SDL_GetPerformanceCounter();
    if (device->realtime) {
        advance_real_time(*device, now);
        if (!resynchronised(*device, now)) {
            // Read from where real time has reached; the device model starts once steady.
            copy_out(*device, stream, bytes);
            device->last_counter = now;
            return;
        }
    }
    if (device->any_callback) {
        // Played since the last callback; more than was queued means the device ran dry.
        const uint64_t played = bytes_since(*device, now);
        // The first lap of the ring is the silence the output starts with: a late start is not heard.
        if (played > device->queued + device->tolerance && device->taken >= device->ring_bytes) {
            ++device->health.underruns;
            device->health.silent_samples += (played - device->queued) / device->block_align;
        }
        device->queued = played >= device->queued ? 0 : device->queued - played;
    }
    // Bytes of this block the fill has not rewritten since the last lap are played a second time.
    if (device->taken + bytes > device->written) {
        const uint64_t stale = device->taken + bytes - device->written;
        device->health.stale_samples += (stale < bytes ? stale : bytes) / device->block_align;
    }
    copy_out(*device, stream, bytes);
    device->queued += bytes;
    if (device->queued > device->max_queued) device->queued = device->max_queued;
    device->heard_at_callback = device->taken - device->queued;
    device->last_counter = now;
    device->any_callback = true;
}

// The real-time cursor: what is heard moves on at the ring's rate, and what the callbacks take
// never lags behind it (ring bytes passed over are not played). The caller holds the mutex.
void advance_real_time(Sdl2Sound& device, uint64_t now) {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t bytes = (now - device.real_counter) * device.bytes_per_second / frequency;
    bytes -= bytes % device.block_align;
    device.real_heard += bytes;
    device.real_counter += bytes * frequency / device.bytes_per_second;
    if (device.taken < device.real_heard) {
        device.consumed = static_cast<uint32_t>((device.consumed + (device.real_heard - device.taken)) % device.ring_bytes);
        device.taken = device.real_heard;
    }
}

// A new device's callbacks count as steady once two have come within 1.5 buffers of the one
// before; then the device model takes over from the real-time cursor, where it stands.
bool resynchronised(Sdl2Sound& device, uint64_t now) {
    if (device.lost) return false;
    const uint64_t gap = (now - device.last_counter) * device.bytes_per_second / SDL_GetPerformanceFrequency();
    device.steady_callbacks = device.any_callback && gap < device.buffer_bytes * 3ull / 2 ? device.steady_callbacks + 1 : 0;
    device.any_callback = true;
    if (device.steady_callbacks < 2) return false;
    device.realtime = false;
    device.health.server_lost = false;
    // As if the device held what was taken beyond what is heard; this callback adds its bytes.
    const uint64_t ahead = device.taken - device.real_heard;
    device.queued = ahead < device.max_queued ? ahead : device.max_queued;
    device.heard_at_callback = device.taken - device.queued;
    device.last_counter = now;
    return true;
}

// Notices a server that went away (SDL marks the device stopped), closes the device and opens it
// again every few seconds; the sound resumes where real time has taken the ring's play.
void keep_connected(Sdl2Sound& device) {
    if (!device.playing) return;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (!device.lost) {
        if (SDL_GetAudioDeviceStatus(device.id) != SDL_AUDIO_STOPPED) return;
        SDL_CloseAudioDevice(device.id);  // returns after the callback has finished
        std::lock_guard<std::mutex> guard(device.mutex);
        // A server that dies holds the callbacks up before SDL notices: real time, not the last
        // callback, says what has been heard (the song does not wait for the server).
        if (!device.realtime) {
            device.real_heard = device.any_callback ? device.heard_at_callback + bytes_since(device, now) : device.taken;
            device.real_heard -= device.real_heard % device.block_align;
            device.real_counter = now;
        }
        device.realtime = true;
        device.lost = true;
        device.device_open = false;
        device.health.server_lost = true;
        ++device.health.losses;
        advance_real_time(device, now);
        device.next_reopen = now + reopen_interval_seconds * SDL_GetPerformanceFrequency();
        return;
    }
    if (now < device.next_reopen) return;
    device.next_reopen = now + reopen_interval_seconds * SDL_GetPerformanceFrequency();
    // The server's connection lives in SDL's audio subsystem: it is made afresh.
    if (device.subsystem_held) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device.subsystem_held = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!device.subsystem_held) return;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &device.want, &have, 0);
    if (id == 0) return;
    std::lock_guard<std::mutex> guard(device.mutex);
    advance_real_time(device, SDL_GetPerformanceCounter());
    device.id = id;
    device.lost = false;  // the cursor stays in real time until the new callbacks are steady
    device.device_open = true;
    ++device.health.reconnects;
    device.max_queued = max_queued_buffers * have.size;
    device.tolerance = have.size / underrun_tolerance_divisor;
    device.buffer_bytes = have.size;
    device.any_callback = false;
    device.steady_callbacks = 0;
    device.queued = 0;
    SDL_PauseAudioDevice(id, 0);
}

}  // namespace

SoundDevice* sdl2_open_sound_device(const SoundFormat& format, uint32_t ring_bytes, Window*) {
    if (format.bits_per_sample != 16 || format.channels < 1 || ring_bytes == 0) return nullptr;
    const uint32_t block_align = static_cast<uint32_t>(format.channels) * 2;
    if (ring_bytes % block_align != 0) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "driftwane: no sound (%s); running silent\n", SDL_GetError());
        return nullptr;
    }

    Sdl2Sound* device = new Sdl2Sound;
    device->ring = new uint8_t[ring_bytes]();
    device->ring_bytes = ring_bytes;
    device->block_align = block_align;
    device->bytes_per_second = static_cast<uint32_t>(format.samples_per_second) * block_align;

    SDL_AudioSpec want{};
    want.freq = format.samples_per_second;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = device_buffer_samples;
    want.callback = audio_callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    device->want = want;
    // No allowed changes: SDL converts to whatever the hardware wants, our ring keeps its format.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id == 0) {
        std::fprintf(stderr, "driftwane: no sound device (%s); running silent\n", SDL_GetError());
        delete[] device->ring;
        delete device;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->max_queued = max_queued_buffers * have.size;
    device->tolerance = have.size / underrun_tolerance_divisor;
    device->buffer_bytes = have.size;
    return reinterpret_cast<SoundDevice*>(device);
}

SoundResult sdl2_sound_play_looping(SoundDevice* handle) {
    Sdl2Sound* device = from(handle);
    if (!device) return SoundResult::failed;
    SDL_PauseAudioDevice(device->id, 0);
    device->playing = true;
    return SoundResult::ok;
}

SoundResult sdl2_sound_get_play_cursor(SoundDevice* handle, uint32_t* cursor) {
    Sdl2Sound* device = from(handle);
    if (!device || !cursor) return SoundResult::failed;
    keep_connected(*device);
    std::lock_guard<std::mutex> guard(device->mutex);
    if (device->realtime) {
        advance_real_time(*device, SDL_GetPerformanceCounter());
        *cursor = static_cast<uint32_t>(device->real_heard % device->ring_bytes);
        return SoundResult::ok;
    }
    if (!device->any_callback) {
        *cursor = device->consumed;
        return SoundResult::ok;
    }
    // What the device holds plays out at its rate after the last callback; the cursor is where
    // that has reached, never beyond what was taken.
    uint64_t played = bytes_since(*device, SDL_GetPerformanceCounter());
    if (played > device->queued) played = device->queued;
    *cursor = static_cast<uint32_t>((device->heard_at_callback + played) % device->ring_bytes);
    return SoundResult::ok;
}

SoundResult sdl2_sound_lock(SoundDevice* handle, uint32_t offset, uint32_t bytes, SoundRegion* region) {
    Sdl2Sound* device = from(handle);
    return device && ring_region(device->ring, device->ring_bytes, offset, bytes, region) ? SoundResult::ok
                                                                                     : SoundResult::failed;
}

SoundResult sdl2_sound_unlock(SoundDevice* handle, const SoundRegion& region) {
    Sdl2Sound* device = from(handle);
    if (!device) return SoundResult::failed;
    std::lock_guard<std::mutex> guard(device->mutex);  // publishes the writes to the callback
    // Regions are written in ring order, each right after the one before.
    device->written += region.first_bytes + region.second_bytes;
    return SoundResult::ok;
}

// The ring is our own memory: it is never lost.
SoundResult sdl2_sound_restore(SoundDevice* handle) { return handle ? SoundResult::ok : SoundResult::failed; }

void sdl2_sound_get_health(SoundDevice* handle, SoundHealth* out) {
    Sdl2Sound* device = from(handle);
    if (!device || !out) return;
    std::lock_guard<std::mutex> guard(device->mutex);
    *out = device->health;
}

void sdl2_close_sound_device(SoundDevice* handle) {
    Sdl2Sound* device = from(handle);
    if (!device) return;
    if (device->device_open) SDL_CloseAudioDevice(device->id);  // returns after the callback has finished
    const bool held = device->subsystem_held;
    delete[] device->ring;
    delete device;
    if (held) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
