#include "platform/virtual_sound.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/ring_region.h"

namespace platform {
namespace {

// SoundDevice stays opaque (each backend has its own record): handles are cast to and from this.
struct VirtualRing {
    uint8_t* ring = nullptr;
    uint32_t ring_bytes = 0;
    uint32_t block_align = 4;
    uint32_t bytes_per_second = 0;
    bool playing = false;
    int64_t origin = 0;  // performance counter when play started
};

PlatformBackend sound_backend;
const PlatformBackend* beneath = nullptr;
bool enabled = false;
bool device_open = false;
VirtualRing the_device;

// The recording: a WAV file written as the output fills, its sizes patched when it is finished.
std::FILE* wav = nullptr;
uint64_t played = 0;
bool write_failed = false;

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void wav_header(uint8_t h[44], uint32_t data_bytes) {
    std::memcpy(h, "RIFF\0\0\0\0WAVEfmt ", 16);
    put_u32(h + 4, 36 + data_bytes);
    put_u32(h + 16, 16);
    put_u32(h + 20, 1 | 2u << 16);  // PCM, 2 channels
    put_u32(h + 24, 44100);
    put_u32(h + 28, 176400);
    put_u32(h + 32, 4 | 16u << 16);  // block align 4, 16 bits
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
}

void record(const void* bytes, uint32_t n) {
    played += n;
    if (!wav || n == 0) return;
    // The ring holds little-endian 16-bit samples, as the file does.
    if (std::fwrite(bytes, 1, n, wav) != n) write_failed = true;
}

uint32_t cursor_now(const VirtualRing& device) {
    if (!device.playing) return 0;
    const int64_t elapsed = beneath->performance_counter() - device.origin;
    const int64_t frequency = beneath->performance_frequency();
    uint64_t bytes = static_cast<uint64_t>(static_cast<__int128>(elapsed) * device.bytes_per_second / frequency);
    bytes -= bytes % device.block_align;
    return static_cast<uint32_t>(bytes % device.ring_bytes);
}

SoundDevice* open_device(const SoundFormat& format, uint32_t ring_bytes, Window*) {
    if (device_open || format.bits_per_sample != 16 || format.channels != 2 || format.samples_per_second != 44100 ||
        ring_bytes == 0 || ring_bytes % 4 != 0)
        return nullptr;
    the_device = VirtualRing{};
    the_device.ring = new uint8_t[ring_bytes]();
    the_device.ring_bytes = ring_bytes;
    the_device.bytes_per_second = 176400;
    device_open = true;
    played = 0;
    return reinterpret_cast<SoundDevice*>(&the_device);
}

SoundResult play_looping(SoundDevice* handle) {
    VirtualRing* device = reinterpret_cast<VirtualRing*>(handle);
    if (!device) return SoundResult::failed;
    if (!device->playing) {
        device->origin = beneath->performance_counter();
        device->playing = true;
    }
    return SoundResult::ok;
}

SoundResult get_play_cursor(SoundDevice* handle, uint32_t* cursor) {
    VirtualRing* device = reinterpret_cast<VirtualRing*>(handle);
    if (!device || !cursor) return SoundResult::failed;
    *cursor = cursor_now(*device);
    return SoundResult::ok;
}

SoundResult lock(SoundDevice* handle, uint32_t offset, uint32_t bytes, SoundRegion* region) {
    VirtualRing* device = reinterpret_cast<VirtualRing*>(handle);
    return device && ring_region(device->ring, device->ring_bytes, offset, bytes, region) ? SoundResult::ok
                                                                                     : SoundResult::failed;
}

// Once playing, whatever is written is what plays next: record it in order.
SoundResult unlock(SoundDevice* handle, const SoundRegion& region) {
    VirtualRing* device = reinterpret_cast<VirtualRing*>(handle);
    if (!device) return SoundResult::failed;
    if (device->playing) {
        if (region.first) record(region.first, region.first_bytes);
        if (region.second) record(region.second, region.second_bytes);
    }
    return SoundResult::ok;
}

SoundResult restore(SoundDevice* handle) { return handle ? SoundResult::ok : SoundResult::failed; }

void close_device(SoundDevice* handle) {
    VirtualRing* device = reinterpret_cast<VirtualRing*>(handle);
    if (!device) return;
    finish_virtual_sound_recording();
    delete[] device->ring;
    *device = VirtualRing{};
    device_open = false;
}

}  // namespace

bool enable_virtual_sound_device(const char* wav_path) {
    finish_virtual_sound_recording();
    // Keep the counter of the table we sit on (a copy, so later backend swaps do not matter).
    static PlatformBackend below;
    below = backend();
    beneath = &below;
    sound_backend = below;
    sound_backend.name = "virtual sound";
    sound_backend.open_sound_device = open_device;
    sound_backend.sound_play_looping = play_looping;
    sound_backend.sound_get_play_cursor = get_play_cursor;
    sound_backend.sound_lock = lock;
    sound_backend.sound_unlock = unlock;
    sound_backend.sound_restore = restore;
    sound_backend.close_sound_device = close_device;
    sound_backend.sound_get_health = nullptr;  // it plays what is written as it is written: no gaps
    set_platform_backend(&sound_backend);
    enabled = true;

    write_failed = false;
    played = 0;
    if (!wav_path) return true;
    wav = std::fopen(wav_path, "wb");
    if (!wav) return false;
    uint8_t header[44];
    wav_header(header, 0);
    if (std::fwrite(header, 1, sizeof header, wav) != sizeof header) write_failed = true;
    return !write_failed;
}

bool virtual_sound_enabled() { return enabled; }

bool finish_virtual_sound_recording() {
    if (!wav) return !write_failed;
    uint8_t header[44];
    // A file longer than 4 GiB cannot say so; it is clamped (more than six hours of audio).
    wav_header(header, played > 0xFFFFFFD0u ? 0xFFFFFFD0u : static_cast<uint32_t>(played));
    if (std::fseek(wav, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wav) != sizeof header)
        write_failed = true;
    if (std::fclose(wav) != 0) write_failed = true;
    wav = nullptr;
    return !write_failed;
}

uint64_t virtual_sound_bytes_played() { return played; }

}  // namespace platform
