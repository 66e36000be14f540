#include "platform/sdl2/sdl2_sound.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

namespace platform {
namespace {

// SoundDevice stays opaque (each backend has its own record): handles are cast to and from this.
struct Sdl2Sound {
    SDL_AudioDeviceID id = 0;
    uint8_t* ring = nullptr;
    uint32_t ring_bytes = 0;
    uint32_t bytes_per_second = 0;
    uint32_t block_align = 4;
    bool playing = false;

    // Shared with SDL's audio thread. The callback copies the ring out under the mutex; unlock takes
    // it too, so every write into the ring happens before the callback that later reads it.
    std::mutex mutex;
    uint32_t consumed = 0;        // ring offset of the first byte the callback has not taken
    uint32_t last_start = 0;      // ring offset where the last callback began
    uint32_t last_bytes = 0;      // bytes it took
    uint64_t last_counter = 0;    // performance counter when it ran
    bool any_callback = false;
};

Sdl2Sound* from(SoundDevice* handle) { return reinterpret_cast<Sdl2Sound*>(handle); }

void audio_callback(void* user, Uint8* stream, int len) {
    Sdl2Sound* device = static_cast<Sdl2Sound*>(user);
    std::lock_guard<std::mutex> guard(device->mutex);
    const uint32_t bytes = static_cast<uint32_t>(len);
    device->last_start = device->consumed;
    device->last_bytes = bytes;
    device->last_counter = SDL_GetPerformanceCounter();
    device->any_callback = true;
    uint32_t at = device->consumed;
    uint32_t left = bytes;
    while (left > 0) {
        const uint32_t n = left < device->ring_bytes - at ? left : device->ring_bytes - at;
        std::memcpy(stream, device->ring + at, n);
        stream += n;
        left -= n;
        at = (at + n) % device->ring_bytes;
    }
    device->consumed = at;
}

}  // namespace

SoundDevice* sdl2_open_sound_device(const SoundFormat& format, uint32_t ring_bytes, Window*) {
    if (format.bits_per_sample != 16 || format.channels < 1 || ring_bytes == 0) return nullptr;
    const uint32_t block_align = static_cast<uint32_t>(format.channels) * 2;
    if (ring_bytes % block_align != 0) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;

    Sdl2Sound* device = new Sdl2Sound;
    device->ring = new uint8_t[ring_bytes]();
    device->ring_bytes = ring_bytes;
    device->block_align = block_align;
    device->bytes_per_second = static_cast<uint32_t>(format.samples_per_second) * block_align;

    SDL_AudioSpec want{};
    want.freq = format.samples_per_second;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 512;  // about 11.6 ms per callback: well inside the 21 ms fill period
    want.callback = audio_callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants, our ring keeps its format.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id == 0) {
        delete[] device->ring;
        delete device;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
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
    std::lock_guard<std::mutex> guard(device->mutex);
    if (!device->any_callback) {
        *cursor = device->consumed;
        return SoundResult::ok;
    }
    // The last callback took [last_start, last_start + last_bytes); that block plays out over its
    // own duration, so move the cursor through it at the device's rate and stop at its end.
    const uint64_t elapsed = SDL_GetPerformanceCounter() - device->last_counter;
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t played = elapsed * device->bytes_per_second / frequency;
    if (played > device->last_bytes) played = device->last_bytes;
    played -= played % device->block_align;
    *cursor = static_cast<uint32_t>((device->last_start + played) % device->ring_bytes);
    return SoundResult::ok;
}

SoundResult sdl2_sound_lock(SoundDevice* handle, uint32_t offset, uint32_t bytes, SoundRegion* region) {
    Sdl2Sound* device = from(handle);
    if (!device || !region || offset >= device->ring_bytes || bytes > device->ring_bytes) return SoundResult::failed;
    const uint32_t first = bytes < device->ring_bytes - offset ? bytes : device->ring_bytes - offset;
    region->first = device->ring + offset;
    region->first_bytes = first;
    region->second = bytes > first ? device->ring : nullptr;
    region->second_bytes = bytes - first;
    return SoundResult::ok;
}

SoundResult sdl2_sound_unlock(SoundDevice* handle, const SoundRegion&) {
    Sdl2Sound* device = from(handle);
    if (!device) return SoundResult::failed;
    std::lock_guard<std::mutex> guard(device->mutex);  // publishes the writes to the callback
    return SoundResult::ok;
}

// The ring is our own memory: it is never lost.
SoundResult sdl2_sound_restore(SoundDevice* handle) { return handle ? SoundResult::ok : SoundResult::failed; }

void sdl2_close_sound_device(SoundDevice* handle) {
    Sdl2Sound* device = from(handle);
    if (!device) return;
    SDL_CloseAudioDevice(device->id);  // returns after the callback has finished
    delete[] device->ring;
    delete device;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
