// The DirectSound device: the default device at priority level for the program's window, its
// primary buffer set to the output format, and a looping secondary buffer as the ring, with the
// play cursor of GETCURRENTPOSITION2 and global focus (it keeps playing when the window loses the
// focus). A lost buffer is reported as SoundResult::lost so the caller restores it and retries.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

SoundDevice* win32_open_sound_device(const SoundFormat& format, uint32_t ring_bytes, Window* window);
SoundResult win32_sound_play_looping(SoundDevice* device);
SoundResult win32_sound_get_play_cursor(SoundDevice* device, uint32_t* cursor);
SoundResult win32_sound_lock(SoundDevice* device, uint32_t offset, uint32_t bytes, SoundRegion* region);
SoundResult win32_sound_unlock(SoundDevice* device, const SoundRegion& region);
SoundResult win32_sound_restore(SoundDevice* device);
void win32_close_sound_device(SoundDevice* device);

}  // namespace platform
