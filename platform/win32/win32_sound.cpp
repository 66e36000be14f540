/*
 * Plays sound through a DirectSound ring buffer that the caller fills piece by piece. Opening
 * builds the device, the primary buffer and the ring, and hands them out as one opaque handle that
 * the other functions cast back. The caller then locks a region, writes samples, unlocks it, and
 * follows the play cursor to know where to write next. Failures come back as a SoundResult, with a
 * lost buffer kept apart from other errors because restoring can cure it. The handle owns all
 * three objects until it is closed.
 */
#include "platform/win32/win32_sound.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

namespace platform {
namespace {

struct Win32Sound {
    IDirectSound* device = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSoundBuffer* ring = nullptr;
    uint32_t ring_bytes = 0;
};

// A null handle stays null through the cast, which is what the callers test for.
Win32Sound* from(SoundDevice* handle) { return reinterpret_cast<Win32Sound*>(handle); }

SoundResult result_of(HRESULT result) {
    if (SUCCEEDED(result)) return SoundResult::ok;
    return result == DSERR_BUFFERLOST ? SoundResult::lost : SoundResult::failed;
}

// Also serves a device that is only partly opened: members not yet created are null and are
// skipped.
void release(Win32Sound* sound) {
    if (sound->ring) sound->ring->Release();
    if (sound->primary) sound->primary->Release();
    if (sound->device) sound->device->Release();
    delete sound;
}

}  // namespace

SoundDevice* win32_open_sound_device(const SoundFormat& format, uint32_t ring_bytes, Window* window) {
    if (format.bits_per_sample != 16 || format.channels < 1 || ring_bytes == 0) return nullptr;
    Win32Sound* sound = new Win32Sound;
    sound->ring_bytes = ring_bytes;
    if (FAILED(DirectSoundCreate(nullptr, &sound->device, nullptr))) {
        // Keeps release from calling into a pointer that a failed creation may have left behind;
        // the two buffers below are treated the same way.
        sound->device = nullptr;
        release(sound);
        return nullptr;
    }
    HWND owner = reinterpret_cast<HWND>(window);
    // SetCooperativeLevel needs a window, so without one of our own the foreground window serves,
    // and failing that the desktop.
    if (!owner) owner = GetForegroundWindow();
    if (!owner) owner = GetDesktopWindow();
    // Priority level is what allows the SetFormat call on the primary buffer further down.
    if (FAILED(sound->device->SetCooperativeLevel(owner, DSSCL_PRIORITY))) {
        release(sound);
        return nullptr;
    }

    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.samples_per_second);
    wave.wBitsPerSample = static_cast<WORD>(format.bits_per_sample);
    // One frame over all channels: 2 * 16 / 8 = 4 bytes for stereo, so 44100 frames a second make
    // 176400 bytes.
    wave.nBlockAlign = static_cast<WORD>(format.channels * format.bits_per_sample / 8);
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    wave.cbSize = 0;

    // A primary buffer must be described without a size or a format; its format is set separately
    // once it exists.
    DSBUFFERDESC primary{};
    primary.dwSize = sizeof primary;
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (FAILED(sound->device->CreateSoundBuffer(&primary, &sound->primary, nullptr))) {
        sound->primary = nullptr;
        release(sound);
        return nullptr;
    }
    DSBUFFERDESC secondary{};
    secondary.dwSize = sizeof secondary;
    secondary.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    secondary.dwBufferBytes = ring_bytes;
    secondary.lpwfxFormat = &wave;
    if (FAILED(sound->device->CreateSoundBuffer(&secondary, &sound->ring, nullptr))) {
        sound->ring = nullptr;
        release(sound);
        return nullptr;
    }
    // The device mixes into the primary buffer at this rate where it can; a refusal leaves the
    // device's own format, which it converts to.
    sound->primary->SetFormat(&wave);
    return reinterpret_cast<SoundDevice*>(sound);
}

SoundResult win32_sound_play_looping(SoundDevice* handle) {
    Win32Sound* sound = from(handle);
    if (!sound) return SoundResult::failed;
    return result_of(sound->ring->Play(0, 0, DSBPLAY_LOOPING));
}

// On failure the caller's cursor is left as it was. The position is a byte offset into the ring.
SoundResult win32_sound_get_play_cursor(SoundDevice* handle, uint32_t* cursor) {
    Win32Sound* sound = from(handle);
    if (!sound || !cursor) return SoundResult::failed;
    DWORD play = 0, write = 0;
    const HRESULT result = sound->ring->GetCurrentPosition(&play, &write);
    if (SUCCEEDED(result)) *cursor = static_cast<uint32_t>(play);
    return result_of(result);
}

// A request for the whole ring from its start is the initial clear: locked as the entire buffer.
SoundResult win32_sound_lock(SoundDevice* handle, uint32_t offset, uint32_t bytes, SoundRegion* region) {
    Win32Sound* sound = from(handle);
    if (!sound || !region || offset >= sound->ring_bytes || bytes > sound->ring_bytes) return SoundResult::failed;
    const DWORD flags = offset == 0 && bytes == sound->ring_bytes ? DSBLOCK_ENTIREBUFFER : 0;
    void* first = nullptr;
    void* second = nullptr;
    DWORD first_bytes = 0, second_bytes = 0;
    // A range that runs past the end comes back in two parts: in a ring of 1000 bytes, 300 bytes
    // from offset 900 give 100 at the end and 200 from the start. Without a wrap the second part
    // is null and empty.
    const HRESULT result = sound->ring->Lock(offset, bytes, &first, &first_bytes, &second, &second_bytes, flags);
    if (FAILED(result)) {
        *region = SoundRegion{};
        return result_of(result);
    }
    region->first = first;
    region->first_bytes = static_cast<uint32_t>(first_bytes);
    region->second = second;
    region->second_bytes = static_cast<uint32_t>(second_bytes);
    return SoundResult::ok;
}

// Takes the region exactly as win32_sound_lock filled it, with both parts.
SoundResult win32_sound_unlock(SoundDevice* handle, const SoundRegion& region) {
    Win32Sound* sound = from(handle);
    if (!sound) return SoundResult::failed;
    return result_of(sound->ring->Unlock(region.first, region.first_bytes, region.second, region.second_bytes));
}

// Only the buffer's memory is regained, not its samples, so the ring must be filled again before
// it is worth hearing.
SoundResult win32_sound_restore(SoundDevice* handle) {
    Win32Sound* sound = from(handle);
    if (!sound) return SoundResult::failed;
    return result_of(sound->ring->Restore());
}

// Ring, primary buffer and device, in that order.
void win32_close_sound_device(SoundDevice* handle) {
    Win32Sound* sound = from(handle);
    if (!sound) return;
    sound->ring->Stop();
    release(sound);
}

}  // namespace platform
