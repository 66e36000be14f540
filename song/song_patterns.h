// Pattern headers ("pattern NAME channel C [bars N | rows N] [velocity V]") and their rows.
#pragma once

#include <deque>

#include "song/song_items.h"
#include "song/song_timeline.h"

void read_pattern_header(const TextLine& line, const std::deque<Pattern>& patterns, Pattern& p);
// Parses the rows collected under the header into items, sorted by tick.
void read_pattern_rows(ItemContext& context, const SongTimeline& time, const std::string& path, Pattern& p);
// The pattern's length where it starts at `bar`: N bars of the signatures there, or N rows.
uint64_t pattern_length_at(const SongTimeline& time, const Pattern& p, uint64_t bar);
