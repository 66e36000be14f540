// The state of music synchronisation that the screens' set-up and the sync rules both change: the
// production clock and row, the five one-shot envelopes, the pulse ring of the emblem and the greeting.
#pragma once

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
    // Held for a sync editor: demo_time stays at held_time while paused, and after a jump or a
    // resume until the music's own time has caught up with it.
    bool held = false;
    bool paused = false;
    float held_time = 0.0f;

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

void reset_sync_state();
// trigger and add_pulse start at the frame clock's anim_time.
void trigger(SyncEnvelope& envelope);
void add_pulse(float rate);
