// One pattern placed by a bar line, with what the placement changes: "NAME+N" or "NAME-N"
// transposes its notes, "swing=58%" delays every second 16th (or 8th with "swing=58%/8") so that the
// first of each pair takes that share of it, and "gain=-3dB" scales its velocities by the gain.
#pragma once

#include <deque>

#include "song/song_model.h"
#include "song/song_timeline.h"

struct Placement {
    const Pattern* pattern = nullptr;
    int transpose = 0;
    double swing = 0.5;        // share of a pair that the first note takes; 0.5 is straight
    uint32_t swing_note = 16;  // pairs of 16th or 8th notes
    double gain_db = 0.0;
};

// "NAME" or "NAME+N" / "NAME-N" at `token`.
Placement parse_placement_name(const std::deque<Pattern>& patterns, const TextLine& line, size_t token);
// True when the token is an option of the placement before it (and applies it).
bool parse_placement_option(Placement& placement, const TextLine& line, size_t token);

// The pattern's items as this placement plays them, ticks from the placement's start.
std::vector<Item> placed_items(const SongTimeline& time, const Placement& placement, const TextLine& line);
