// The production clock taken from the audio position: the link to the music side, and the restart
// and seek that keep the production clock and the music together.
#pragma once

#include <cstdint>

#include "director/sync_state.h"

// What restart_music and update_demo_time need from the music side. The default binds the
// process-wide audio output and tune player; tests install doubles.
struct MusicLink {
    void (*lock)();
    void (*unlock)();
    void (*stop)();
    void (*play_from)(uint32_t position);
    int32_t (*position_bytes)();
    // True when the output runs: a failed output never reaches a non-negative position.
    bool (*output_running)();
    // True when the fill cycle runs on the caller's thread (deterministic mode): the position
    // cannot move while the frame waits, so the wait does not spin.
    bool (*output_on_caller_thread)();
};

// The link to the production's audio output and tune player (music_link.cpp). draw_frame installs
// it on its first call unless another link has been installed.
MusicLink default_music_link();
void set_music_link(const MusicLink& link);
bool music_link_installed();

// All of these read the frame clock (frame_clock.clock_now, frame_clock.anim_time).
void update_demo_time();
void restart_music();
// Plays the music from `seconds` of production time and shifts the production clock to match: as
// at a restart, demo_time reaches `seconds` when the first seeked audio is heard.
void seek_music(float seconds);
// Stops the music where it is (a creator's pause); seek_music plays it again.
void stop_music_for_pause();
