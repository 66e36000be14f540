/*
 * Time here is a frame count times a fixed tick size, served through a backend whose two counter
 * functions are replaced.
 */
#include "platform/virtual_clock.h"

#include "platform/platform.h"

namespace platform {
namespace {

PlatformBackend clocked_backend;
bool enabled = false;
int frames_per_second = 60;
int64_t frames = 0;

// At 60 fps this is 10,584,000 ticks per second.
int64_t virtual_frequency() { return virtual_ticks_per_frame * frames_per_second; }
int64_t virtual_counter() { return frames * virtual_ticks_per_frame; }

}  // namespace

void enable_virtual_clock(int fps) {
    frames_per_second = fps > 0 ? fps : 60;
    frames = 0;
    // Copied before the overrides, so the other entries keep the current backend's functions.
    clocked_backend = backend();
    clocked_backend.name = "virtual clock";
    clocked_backend.performance_frequency = virtual_frequency;
    clocked_backend.performance_counter = virtual_counter;
    set_platform_backend(&clocked_backend);
    enabled = true;
}

bool virtual_clock_enabled() { return enabled; }
int virtual_clock_fps() { return frames_per_second; }
void advance_virtual_clock() { ++frames; }
int64_t virtual_clock_frames() { return frames; }

}  // namespace platform
