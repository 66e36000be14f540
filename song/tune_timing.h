// Where the tune player puts event times in samples: the same 32-bit tick-to-sample conversion, with
// its remainder carried only at 2^32, as the player's samples_until. The earliest event time of a tune
// is at sample 0.
#pragma once

#include <cstdint>
#include <vector>

#include "song/tune_data.h"

struct TuneTimePoint {
    uint32_t tick;
    uint64_t sample;
};

// Every distinct event time of the tune (tempo map included) with the sample at which the player
// dispatches it, in time order; `overflow` is set when an interval would not fit the player's 32-bit
// sample count.
std::vector<TuneTimePoint> tune_event_samples(const TuneData& tune, uint32_t sample_rate, bool* overflow = nullptr);

// The sample of `tick` as the player would reach it if an event lay there (ticks after the last event
// continue at the tempo then in force).
uint64_t tune_sample_of_tick(const TuneData& tune, uint32_t tick, uint32_t sample_rate);
// The same for many ticks (ascending, each below 2^32) in one pass over the tune's events.
std::vector<uint64_t> tune_samples_of_ticks(const TuneData& tune, const std::vector<uint64_t>& ticks,
                                            uint32_t sample_rate);
