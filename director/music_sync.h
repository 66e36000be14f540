// Music synchronisation: the production clock taken from the audio position, the bar/row grid
// (64 rows of 30 ms per 1.92 s order), the rule table run on every new row, the five one-shot
// envelopes, the pulse ring of the emblem and the greetings.
#pragma once

#include <cstdint>

struct SyncEnvelope {
    bool active = false;
    float start = 0.0f;  // anim_time at the trigger
    float rate = 1.0f;   // phase units per unit of anim_time
    float value = 0.0f;  // 0..1
};

struct Pulse {
    float start = 0.0f;
    float rate = 0.0f;
};

constexpr int pulse_count = 8;
constexpr int greeting_count = 16;

struct SyncState {
    bool audio_clock = false;   // demo_time follows the audio position once true
    float clock_offset = 0.0f;  // frame clock reading at the last restart_music
    float demo_time = 0.0f;
    int order = 0;
    int row = 0;
    int last_row = 0;

    SyncEnvelope flash;  // falling
    SyncEnvelope fade;   // falling
    SyncEnvelope sync1;  // falling
    SyncEnvelope sync2;  // rising
    SyncEnvelope beat;   // falling

    Pulse pulses[pulse_count];
    int pulse_slot = -1;
    int greeting_index = 0;
};

extern SyncState sync_state;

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

void reset_sync_state();

// All of these read the frame clock (frame_clock.clock_now, frame_clock.anim_time).
void update_demo_time();
void restart_music();
// Plays the music from `seconds` of production time and shifts the production clock to match: as
// at a restart, demo_time reaches `seconds` when the first seeked audio is heard.
void seek_music(float seconds);
void update_sync();
void update_envelopes();
void trigger(SyncEnvelope& envelope);
void add_pulse(float rate);
void next_greeting();
