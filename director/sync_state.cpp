/*
 * Stamps envelopes and pulses with the current anim_time, from which their progress is measured.
 */
#include "director/sync_state.h"

#include "director/frame_clock.h"

SyncState sync_state;

void reset_sync_state() { sync_state = SyncState{}; }

void trigger(SyncEnvelope& envelope) {
    envelope.start = frame_clock.anim_time;
    envelope.active = true;
}

void add_pulse(float rate) {
    SyncState& s = sync_state;
    s.pulse_slot += 1;
    // The slot starts at -1, so the first pulse takes 0 and the ninth overwrites it.
    if (s.pulse_slot > pulse_count - 1) s.pulse_slot = 0;
    s.pulses[s.pulse_slot] = Pulse{frame_clock.anim_time, rate};
}
