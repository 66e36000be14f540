#include "director/overlay_text.h"

#include <cstdio>

#include "audio/audio_output.h"
#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/music_sync.h"
#include "gl/shell_state.h"

int format_overlay_text(char* buffer, size_t capacity) {
    const FrameClock& c = frame_clock;
    const SyncState& s = sync_state;
    // "%002d" is width 2 with zero padding; in "%-02.1f" left-justification wins over the zero.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    const int n = std::snprintf(
        buffer, capacity,
        "screen=%02d:%02d\rwidth=%d\rheight=%d\rratio=%dx\rfps=%3.1f\raverage=%3.1f\rfps "
        "min=%3.1f\rfps max=%3.1f\rtimer=%3.1f\rgap=%1.3f\rorder=%002d-%02d\rbeat=%-02.1f\rsync1=%-"
        "02.1f\rsync2=%-02.1f\r",
        director_state.screen_index, director_state.effect_id, shell.window_width,
        shell.window_height, shell.layout.ui_scale, static_cast<double>(c.fps),
        static_cast<double>(c.fps_average), static_cast<double>(c.fps_min),
        static_cast<double>(c.fps_max), static_cast<double>(s.demo_time),
        static_cast<double>(c.clock_now - s.demo_time), s.order, s.row,
        static_cast<double>(s.beat.value), static_cast<double>(s.sync1.value),
        static_cast<double>(s.sync2.value));
#pragma GCC diagnostic pop
    // Gaps in the sound, once there have been any: underruns, and samples played twice.
    // While the sound server is gone, that it is and that it is being waited for.
    const platform::SoundHealth health = audio_output_health(audio_output);
    int length = n;
    if (length >= 0 && static_cast<size_t>(length) < capacity && health.server_lost)
        length += std::snprintf(buffer + length, capacity - static_cast<size_t>(length), "sound=lost, retrying\r");
    if (length < 0 || static_cast<size_t>(length) >= capacity || (health.underruns == 0 && health.stale_samples == 0))
        return length;
    return length + std::snprintf(buffer + length, capacity - static_cast<size_t>(length), "underruns=%u\rrepeated=%llu\r",
                                  health.underruns, static_cast<unsigned long long>(health.stale_samples));
}
