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
    std::vector<uint32_t> ticks = event_ticks(tune);
    const bool listed = std::binary_search(ticks.begin(), ticks.end(), tick);
    if (!listed) ticks.insert(std::upper_bound(ticks.begin(), ticks.end(), tick), tick);
    uint64_t found = 0;
    uint32_t last_tick;
    uint64_t last_sample;
    walk(tune, sample_rate, ticks, nullptr,
         [&](uint32_t t, uint64_t sample) {
             if (t == tick) found = sample;
         },
         &last_tick, &last_sample);
    return found;
}
