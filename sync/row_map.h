// Rows as places in the music: `rows_per_beat` rows to each beat of the tune's tempo map, so that
// a tempo change changes the length of a row from that point on.
#pragma once

#include <vector>

struct SyncTempoPoint {
    double seconds = 0.0;           // where the tempo starts
    double seconds_per_beat = 0.5;  // until the next point
};

struct SyncRowSegment {
    double seconds = 0.0;  // start of the segment
    double row = 0.0;      // row at its start
    double seconds_per_row = 0.0625;
};

struct SyncRowMap {
    std::vector<SyncRowSegment> segments;  // at least one, starting at 0 s
};

// Points in time order; points before 0 s or out of order are skipped, a missing start at 0 s
// takes the first point's tempo, no points at all 120 beats per minute.
SyncRowMap sync_make_row_map(const std::vector<SyncTempoPoint>& tempo, double rows_per_beat);

// The row (with its fraction) at `seconds` of music, and the music time at which `row` begins.
// Both run on at the first segment's pace before 0 s and at the last one's after it.
double sync_row_at(const SyncRowMap& map, double seconds);
double sync_seconds_at(const SyncRowMap& map, double row);
