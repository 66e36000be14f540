/*
 * Plays a looping ring of 16-bit stereo sound through the page. A caller opens the device, locks a
 * region of the ring, fills it and unlocks it; unlocking passes those bytes to the page at the
 * matching frame position. Asking for play only sets a flag, and the first cursor query after that
 * starts the page's player. One static ring and one open flag hold the state, so there is a single
 * device at a time.
 */
#include "platform/web/web_sound.h"

#include <emscripten/emscripten.h>

#include <cstring>

#include "platform/ring_region.h"

namespace platform::web {
namespace {

// The page's audio (web_page.js): an AudioContext with the ring player's worklet node, made when
// the user started the production.
EM_JS(int, web_audio_available, (), { return Module.driftwaneAudio && Module.driftwaneAudio.ready() ? 1 : 0; });
EM_JS(int, web_audio_open, (int ring_frames), { return Module.driftwaneAudio.open(ring_frames) ? 1 : 0; });
EM_JS(void, web_audio_play, (), { Module.driftwaneAudio.play(); });
EM_JS(double, web_audio_heard_frames, (), { return Module.driftwaneAudio.heardFrames(); });
// HEAP16 is indexed in 16-bit units, hence the byte address halved, and a frame is two samples.
// subarray gives a view of this memory, not a copy.
EM_JS(void, web_audio_write, (int offset_frames, const int16_t* samples, int frames), {
    Module.driftwaneAudio.write(offset_frames, HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * frames));
});
EM_JS(void, web_audio_close, (), { Module.driftwaneAudio.close(); });

struct WebRing {
    uint8_t* ring = nullptr;
    uint32_t ring_bytes = 0;
    bool playing = false;
    bool started = false;  // the worklet has been told to play
};
WebRing the_ring;
bool device_open = false;

constexpr uint32_t bytes_per_frame = 4;

void hand_over(const WebRing& device, const void* part, uint32_t bytes) {
    if (!part || bytes == 0) return;
    // The part must point into this device's ring, because its distance from the start is its
    // position: byte 400 becomes frame 100.
    const uint32_t offset = static_cast<uint32_t>(static_cast<const uint8_t*>(part) - device.ring);
    web_audio_write(static_cast<int>(offset / bytes_per_frame), static_cast<const int16_t*>(part),
                    static_cast<int>(bytes / bytes_per_frame));
}

}  // namespace

SoundDevice* web_open_sound_device(const SoundFormat& format, uint32_t ring_bytes, Window*) {
    // A second open is refused while the first device lives, since both would share the_ring. The
    // ring must hold whole frames, because the page counts in frames of 4 bytes.
    if (device_open || format.bits_per_sample != 16 || format.channels != 2 || format.samples_per_second != 44100 ||
        ring_bytes == 0 || ring_bytes % bytes_per_frame != 0)
        return nullptr;
    if (!web_audio_available() || !web_audio_open(static_cast<int>(ring_bytes / bytes_per_frame))) return nullptr;
    // State changes only after the page has accepted the ring, so a failed open leaves device_open
    // false and can be tried again.
    the_ring = WebRing{};
    the_ring.ring = new uint8_t[ring_bytes]();
    the_ring.ring_bytes = ring_bytes;
    device_open = true;
    return reinterpret_cast<SoundDevice*>(&the_ring);
}

SoundResult web_sound_play_looping(SoundDevice* handle) {
    WebRing* device = reinterpret_cast<WebRing*>(handle);
    if (!device) return SoundResult::failed;
    device->playing = true;
    return SoundResult::ok;
}

SoundResult web_sound_get_play_cursor(SoundDevice* handle, uint32_t* cursor) {
    WebRing* device = reinterpret_cast<WebRing*>(handle);
    if (!device || !cursor) return SoundResult::failed;
    if (!device->playing) {
        *cursor = 0;
        return SoundResult::ok;
    }
    // The ring starts when the production first looks at it: the rest of start-up (shader
    // compilation) runs before that, and no fill could run meanwhile on the page's one thread.
    if (!device->started) {
        web_audio_play();
        device->started = true;
    }
    const double frames = web_audio_heard_frames();
    // The fraction is dropped before multiplying, which keeps the cursor on a frame boundary. The
    // count keeps growing, and 64 bits stop the product wrapping after some 6.7 hours. With a
    // 16384-byte ring, 5000 frames heard are 20000 bytes, so the cursor is 3616.
    const uint64_t bytes = static_cast<uint64_t>(frames) * bytes_per_frame;
    *cursor = static_cast<uint32_t>(bytes % device->ring_bytes);
    return SoundResult::ok;
}

SoundResult web_sound_lock(SoundDevice* handle, uint32_t offset, uint32_t bytes, SoundRegion* region) {
    WebRing* device = reinterpret_cast<WebRing*>(handle);
    // Locking only yields pointers into the ring; the page hears nothing of what is written there
    // until web_sound_unlock.
    return device && ring_region(device->ring, device->ring_bytes, offset, bytes, region) ? SoundResult::ok
                                                                                     : SoundResult::failed;
}

SoundResult web_sound_unlock(SoundDevice* handle, const SoundRegion& region) {
    WebRing* device = reinterpret_cast<WebRing*>(handle);
    if (!device) return SoundResult::failed;
    hand_over(*device, region.first, region.first_bytes);
    hand_over(*device, region.second, region.second_bytes);
    return SoundResult::ok;
}

SoundResult web_sound_restore(SoundDevice* handle) { return handle ? SoundResult::ok : SoundResult::failed; }

void web_close_sound_device(SoundDevice* handle) {
    WebRing* device = reinterpret_cast<WebRing*>(handle);
    if (!device) return;
    web_audio_close();
    // The reset that follows also clears playing and started, so the next device reports cursor 0
    // until it is played.
    delete[] device->ring;
    *device = WebRing{};
    device_open = false;
}

}  // namespace platform::web
