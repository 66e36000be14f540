#include "song/tune_timing.h"

#include <algorithm>

namespace {

// The player's state between two event times.
struct Clock {
    uint32_t sample_rate;
    uint32_t divisor;
    uint32_t tempo_scale;
    uint32_t fraction = 0;

    uint64_t samples(uint32_t ticks, bool* overflow) {
        const uint64_t product = static_cast<uint64_t>(ticks) * tempo_scale;
        uint64_t n = product / divisor;
        const uint32_t r = static_cast<uint32_t>(product % divisor);
        const uint32_t before = fraction;
        fraction += r;
        if (fraction < before) ++n;
        if (n > 0xFFFFFFFFull && overflow) *overflow = true;
        return n;
    }
};

std::vector<uint32_t> event_ticks(const TuneData& tune) {
    std::vector<uint32_t> ticks;
    for (const TuneTempoEvent& t : tune.tempo) ticks.push_back(t.tick);
    for (const TuneChannelEvents& channel : tune.channels) {
        if (channel.lists[tune_list_notes].empty()) continue;  // the player skips such a channel
        for (const auto& list : channel.lists)
            for (const TuneEvent& e : list) ticks.push_back(e.tick);
    }
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    return ticks;
}

// Walks the event times; `visit(tick, sample)` for each, then the clock is left at the last one.
template <typename Visit>
Clock walk(const TuneData& tune, uint32_t sample_rate, const std::vector<uint32_t>& ticks, bool* overflow,
           Visit visit, uint32_t* last_tick, uint64_t* last_sample) {
    Clock clock{sample_rate, tune.ticks_per_beat * 10000, sample_rate * 5000};
    size_t tempo = 0;
    uint64_t sample = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (i) sample += clock.samples(ticks[i] - ticks[i - 1], overflow);
        visit(ticks[i], sample);
        // Tempo events at this time are dispatched before the samples to the next time are counted.
        while (tempo < tune.tempo.size() && tune.tempo[tempo].tick == ticks[i])
            clock.tempo_scale = (sample_rate / 100) * tune.tempo[tempo++].usec_per_beat;
    }
    *last_tick = ticks.empty() ? 0 : ticks.back();
    *last_sample = sample;
    return clock;
}

}  // namespace

std::vector<TuneTimePoint> tune_event_samples(const TuneData& tune, uint32_t sample_rate, bool* overflow) {
    std::vector<TuneTimePoint> points;
    if (overflow) *overflow = false;
    uint32_t last_tick;
    uint64_t last_sample;
    walk(tune, sample_rate, event_ticks(tune), overflow,
         [&](uint32_t tick, uint64_t sample) { points.push_back({tick, sample}); }, &last_tick, &last_sample);
    return points;
}

uint64_t tune_sample_of_tick(const TuneData& tune, uint32_t tick, uint32_t sample_rate) {
    return tune_samples_of_ticks(tune, {tick}, sample_rate).front();
}

std::vector<uint64_t> tune_samples_of_ticks(const TuneData& tune, const std::vector<uint64_t>& ticks,
                                            uint32_t sample_rate) {
    // One walk over the event times for all of `ticks`: a tick that is no event time is reached from
    // the event before it with the clock as it stands there, as if an event lay at it.
    const std::vector<uint32_t> events = event_ticks(tune);
    std::vector<uint64_t> out(ticks.size(), 0);
    size_t next = 0;  // the first of `ticks` not yet placed
    Clock clock{sample_rate, tune.ticks_per_beat * 10000, sample_rate * 5000};
    size_t tempo = 0;
    uint64_t sample = 0;
    const auto place_before = [&](uint64_t limit, bool at_event, uint32_t event_tick) {
        for (; next < ticks.size() && ticks[next] < limit; ++next) {
            if (events.empty() || ticks[next] < events.front()) continue;  // before the first event: 0
            Clock probe = clock;
            out[next] = sample + probe.samples(static_cast<uint32_t>(ticks[next] - event_tick), nullptr);
        }
        if (at_event)
            for (; next < ticks.size() && ticks[next] == limit; ++next) out[next] = sample;
    };
    for (size_t i = 0; i < events.size(); ++i) {
        if (i) {
            place_before(events[i], false, events[i - 1]);
            sample += clock.samples(events[i] - events[i - 1], nullptr);
        } else {
            place_before(events[i], false, 0);
        }
        place_before(events[i], true, events[i]);
        while (tempo < tune.tempo.size() && tune.tempo[tempo].tick == events[i])
            clock.tempo_scale = (sample_rate / 100) * tune.tempo[tempo++].usec_per_beat;
    }
    place_before(UINT64_MAX, false, events.empty() ? 0 : events.back());
    return out;
}
