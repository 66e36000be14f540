/*
 * Turns key presses into pauses, seeks and a repeating screen, once per frame of a live run. Every
 * seek goes through one function that clamps the target and keeps the paused position in step. The
 * pause flag, the paused time and the looped screen live in file-level variables, so they carry
 * over from frame to frame.
 */
#include "app/creator_keys.h"

#include <cstdio>

#include "director/director.h"
#include "director/director_state.h"
#include "director/frame.h"
#include "director/music_clock.h"
#include "director/production_model.h"
#include "director/sync_state.h"
#include "gl/shell_state.h"
#include "platform/platform.h"

namespace {

constexpr float bar_seconds = 1.92f;

bool paused = false;
float paused_at = 0.0f;
int looped_position = -1;  // the screen played over and over; -1: none

// Reading a press also clears it, so one press acts once rather than on every later frame.
bool pressed(uint32_t key) {
    if (shell.key_pressed[key] == 0) return false;
    shell.key_pressed[key] = 0;
    return true;
}

void go_to(float seconds) {
    const double length = production_length_seconds();
    if (seconds < 0.0f) seconds = 0.0f;
    // A target at or past the end lands 1 ms before it: with a length of 100 s, seeking to 101
    // gives 99.999. A length of zero skips this limit.
    if (length > 0.0 && seconds >= length) seconds = static_cast<float>(length) - 0.001f;
    if (paused) {
        // The held time must move with the seek, or the next Space would resume from the old
        // place.
        paused_at = seconds;
        director_resume_at(seconds, false);
    } else {
        director_resume_at(seconds, true);
    }
    std::fprintf(stderr, "driftwane: at %.2f s, screen %d\n", static_cast<double>(seconds), director_state.screen_index);
}

}  // namespace

bool creator_keys_frame() {
    // Time and screen are read once, before any key acts, so several keys in one frame all start
    // from the same place.
    const float now = paused ? paused_at : sync_state.demo_time;
    const int position = director_state.screen_index;
    if (pressed(platform::vk_space)) {
        paused = !paused;
        if (paused) {
            paused_at = now;
            stop_music_for_pause();
        } else {
            director_resume_at(paused_at, true);
        }
    }
    if (pressed(platform::vk_left)) go_to(now - bar_seconds);
    if (pressed(platform::vk_right)) go_to(now + bar_seconds);
    // Screens 0 and 1 both lead to the start of screen 0.
    if (pressed(platform::vk_prior)) go_to(screen_start_time(position > 1 ? position - 1 : 0));
    if (pressed(platform::vk_next) && position + 1 < schedule_length()) go_to(screen_start_time(position + 1));
    if (pressed(platform::vk_home)) go_to(screen_start_time(position));
    if (pressed('L')) {
        looped_position = looped_position < 0 ? position : -1;
        std::fprintf(stderr, "driftwane: %s screen %d\n", looped_position < 0 ? "no longer looping" : "looping",
                     position);
    }
    // The loop goes back a frame before the screen's end, so that the next screen never shows.
    if (!paused && looped_position >= 0 && sync_state.demo_time + 1.5f / 60.0f >= screen_end_time(looped_position))
        go_to(screen_start_time(looped_position));
    if (paused) render_frame();
    return paused;
}
