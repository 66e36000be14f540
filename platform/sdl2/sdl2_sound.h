// The SDL2 sound device: the ring lives in our memory and SDL's audio callback consumes it. The play
// cursor is what the listener hears: what the callbacks took, less what the device still holds
// (each callback's block joins the device's queue, which drains at the device's rate between
// callbacks), interpolated from the performance counter so that it moves smoothly, as a sound
// card's does. A callback later than the queue lasts is an underrun (the device played silence);
// a block read from ring bytes the fill has not rewritten is stale. Opening fails when SDL cannot
// open an audio device (no sound card: the program then runs silent).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

SoundDevice* sdl2_open_sound_device(const SoundFormat& format, uint32_t ring_bytes, Window* window);
SoundResult sdl2_sound_play_looping(SoundDevice* device);
SoundResult sdl2_sound_get_play_cursor(SoundDevice* device, uint32_t* cursor);
SoundResult sdl2_sound_lock(SoundDevice* device, uint32_t offset, uint32_t bytes, SoundRegion* region);
SoundResult sdl2_sound_unlock(SoundDevice* device, const SoundRegion& region);
SoundResult sdl2_sound_restore(SoundDevice* device);
void sdl2_sound_get_health(SoundDevice* device, SoundHealth* out);
void sdl2_close_sound_device(SoundDevice* device);

}  // namespace platform
