// The song's time: ticks per beat, rows, the tempo from the start and its changes at any tick, and
// the time signatures from bar 0 and at later bars. Bars are counted in the signature in force, so
// a bar's first tick is the sum of the bars before it.
#pragma once

#include <cstdint>
#include <vector>

#include "song/tune_data.h"

struct TextLine;

struct SongMeter {
    uint64_t bar;
    uint32_t numerator, denominator;
    int line;
};

struct SongTempoChange {
    uint64_t tick;
    uint32_t usec_per_beat;
    int line;
};

struct SongTimeline {
    uint32_t ticks_per_beat = 144;
    uint32_t rows_per_beat = 4;
    uint32_t usec_per_beat = 480000;         // 125 beats per minute
    std::vector<SongMeter> meters{{0, 4, 4, 0}};  // sorted by bar, the first at bar 0
    std::vector<SongTempoChange> tempo_changes;  // in text order

    uint32_t row_ticks() const { return ticks_per_beat / rows_per_beat; }
};

uint64_t bar_length_ticks(const SongTimeline& time, uint64_t bar);
uint64_t bar_start_tick(const SongTimeline& time, uint64_t bar);
// The largest bar of any signature in the song.
uint64_t longest_bar_ticks(const SongTimeline& time);

// Adds a signature from `bar` on (a later line for the same bar replaces it).
void add_meter(SongTimeline& time, const SongMeter& meter);

// "N/D" with D a power of two up to 32; fails the line otherwise.
SongMeter parse_meter(const TextLine& line, size_t token);
// "BAR", "BAR:BEAT" or "BAR:BEAT:TICK" (all from 0; a beat is a 1/D note of the bar's signature).
uint64_t parse_song_position(const SongTimeline& time, const TextLine& line, size_t token);
// "125", "132.5" (beats per minute) or "480000us".
uint32_t parse_tempo(const TextLine& line, size_t token);

// Fails at the signature's line when a beat or a bar of some signature is not whole rows.
void check_rows(const SongTimeline& time, const std::string& path, int rows_line);

// The tempo map: the tempo and signature at tick 0, then one entry wherever either changes.
std::vector<TuneTempoEvent> song_tempo_map(const SongTimeline& time);
