#include "director/music_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "director/frame_clock.h"

namespace {

void nothing() {}
void play_nothing(uint32_t) {}
int32_t no_position() { return -65536; }
bool no() { return false; }

// Until a link is installed there is no output: the frame clock runs the show.
MusicLink music_link = {nothing, nothing, nothing, play_nothing, no_position, no, no};
bool link_installed = false;

// Longest the restart waits for the output to leave its initial silent ring (one ring is
// 371.5 ms); an output that does not get there in this time is treated as not playing.
constexpr auto restart_wait_limit = std::chrono::milliseconds(1500);

}  // namespace

void set_music_link(const MusicLink& link) {
    music_link = link;
    link_installed = true;
}

bool music_link_installed() { return link_installed; }

void update_demo_time() {
    SyncState& s = sync_state;
    if (s.audio_clock) {
        s.demo_time = static_cast<float>(music_link.position_bytes()) / 176400.0f - s.clock_offset;
    } else {
        // Without sound: the frame clock, re-based at each restart so that the production also
        // repeats from its start (the offset is 0 until the first restart).
        s.demo_time = frame_clock.clock_now - s.clock_offset;
    }
}

void restart_music() {
    SyncState& s = sync_state;
    music_link.lock();
    music_link.stop();
    music_link.play_from(0);
    music_link.unlock();

    // A failed output never reports a non-negative position: the production then runs on its
    // frame clock, without sound. On the caller's thread the ring only moves between frames, so
    // the first frames show a negative demo time that counts up to 0 as the silence plays out.
    s.clock_offset = frame_clock.clock_now;
    if (!music_link.output_running()) return;
    if (!music_link.output_on_caller_thread()) {
        // Sleep through the silence still to play, in steps of at most 20 ms so that a position that
        // stalls is noticed, and a few times more at the end rather than spinning on the sound lock.
        const auto give_up = std::chrono::steady_clock::now() + restart_wait_limit;
        for (int32_t position; (position = music_link.position_bytes()) < 0;) {
            if (std::chrono::steady_clock::now() > give_up) return;
            const int64_t to_play_ms = -static_cast<int64_t>(position) * 1000 / 176400;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(to_play_ms, 1, 20)));
        }
    }
    s.audio_clock = true;
}

void seek_music(float seconds) {
    SyncState& s = sync_state;
    const uint32_t milliseconds = static_cast<uint32_t>(std::lround(static_cast<double>(seconds) * 1000.0));
    music_link.lock();
    music_link.stop();
    music_link.play_from(milliseconds);
    music_link.unlock();
    s.clock_offset = frame_clock.clock_now - seconds;
}

void stop_music_for_pause() {
    music_link.lock();
    music_link.stop();
    music_link.unlock();
}
