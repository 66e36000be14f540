// Music synchronisation: the bar/row grid (64 rows of 30 ms per 1.92 s order) over the production
// clock of music_clock.h, the current scene's events run on every new row, the five one-shot
// envelopes, the pulse ring of the emblem and the greetings.
#pragma once

#include "director/music_clock.h"
#include "director/sync_state.h"

// These read the frame clock (frame_clock.anim_time).
void update_sync();
void update_envelopes();
void next_greeting();
