// The Web Audio sound device: the ring lives in our memory; every region written is handed to an
// AudioWorklet that keeps its own copy of the ring and plays it at the context's pace, looping, as
// a sound card plays its buffer. The play cursor is what the page has heard since play started.
// Opening fails when the page has no running audio (the production then runs silent).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::web {

SoundDevice* web_open_sound_device(const SoundFormat& format, uint32_t ring_bytes, Window* window);
SoundResult web_sound_play_looping(SoundDevice* device);
SoundResult web_sound_get_play_cursor(SoundDevice* device, uint32_t* cursor);
SoundResult web_sound_lock(SoundDevice* device, uint32_t offset, uint32_t bytes, SoundRegion* region);
SoundResult web_sound_unlock(SoundDevice* device, const SoundRegion& region);
SoundResult web_sound_restore(SoundDevice* device);
void web_close_sound_device(SoundDevice* device);

}  // namespace platform::web
