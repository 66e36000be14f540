/*
 * Walks the player's tempo events once, turning tick deltas into running seconds, and returns one
 * entry per distinct start time, the first at 0.
 */
#include "music/tune_tempo.h"

#include <cstddef>

namespace {

// Each delta byte sits in its own plane of `count` bytes: 16, 2, 0 gives 16 + 512 = 528 ticks.
uint32_t tempo_delta(const uint8_t* map, uint32_t i, uint32_t count) {
    return map[i] + 256u * map[count + static_cast<size_t>(i)] + 65536u * map[2 * static_cast<size_t>(count) + i];
}

// Tempos follow the three planes as whole little-endian words: with count 5, event 2 starts at
// byte 15 + 8 = 23.
uint32_t tempo_usec(const uint8_t* map, uint32_t i, uint32_t count) {
    const uint8_t* p = map + 3 * static_cast<size_t>(count) + 4 * static_cast<size_t>(i);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<TuneTempo> tune_tempo_map(const TunePlayer& player) {
    std::vector<TuneTempo> map;
    if (!player.opened || player.ticks_per_beat == 0) return map;
    double seconds = 0.0;
    double usec_per_beat = 500000.0;
    map.push_back({0.0, usec_per_beat / 1e6});
    uint64_t tick = 0;
    for (uint32_t i = 0; i < player.tempo_event_count; ++i) {
        const uint32_t delta = tempo_delta(player.tempo_map, i, player.tempo_event_count);
        tick += delta;
        // Must precede the tempo read below, since the delta elapses at the previous tempo.
        seconds += static_cast<double>(delta) * usec_per_beat / (1e6 * player.ticks_per_beat);
        usec_per_beat = tempo_usec(player.tempo_map, i, player.tempo_event_count);
        // A delta of 0 leaves `seconds` exactly equal, so the later tempo replaces the earlier
        // one, including the default at 0.
        if (map.back().seconds == seconds) map.back().seconds_per_beat = usec_per_beat / 1e6;
        else map.push_back({seconds, usec_per_beat / 1e6});
    }
    return map;
}
