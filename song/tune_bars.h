// Bars and beats of a tune image's time: the time signature of the tempo map's last entry at a tick
// holds from that tick on (an image may carry a tempo entry before its time signature at one tick),
// and bars are counted from each signature change.
#pragma once

#include <cstdint>
#include <vector>

#include "song/tune_data.h"

struct BarPosition {
    uint32_t bar;     // from 0
    uint32_t beat;    // from 0, in the signature's beats
    double fraction;  // bar + the part of it already played
};

BarPosition tune_bar_of_tick(const TuneData& tune, uint32_t tick);
// The first tick of bar `bar` (it may lie after the last event).
uint64_t tune_bar_start(const TuneData& tune, uint32_t bar);
// The first tick of every bar from bar 0 up to and including the first one at or after `through`
// (none past 2^32 - 2), in one pass over the signatures.
std::vector<uint64_t> tune_bar_starts(const TuneData& tune, uint64_t through);

// The tick the player has reached after `sample` samples from the start at 44,100 Hz (for showing
// where playback is; event times themselves come from tune_event_samples).
uint32_t tune_tick_of_sample(const TuneData& tune, uint64_t sample, uint32_t sample_rate);
