/*
 * Turns a tempo list into straight-line segments, then converts between seconds and rows by
 * finding the segment in force and moving along its slope. Both lookups read a segment without
 * checking that one exists, so a map must come from sync_make_row_map, which leaves at least one.
 */
#include "sync/row_map.h"

#include <cmath>

SyncRowMap sync_make_row_map(const std::vector<SyncTempoPoint>& tempo, double rows_per_beat) {
    SyncRowMap map;
    const double rows = rows_per_beat > 0.0 ? rows_per_beat : 8.0;
    for (const SyncTempoPoint& point : tempo) {
        if (!(point.seconds_per_beat > 0.0) || !std::isfinite(point.seconds_per_beat) || !(point.seconds >= 0.0))
            continue;
        const double seconds_per_row = point.seconds_per_beat / rows;
        if (map.segments.empty()) {
            map.segments.push_back({0.0, 0.0, seconds_per_row});
            if (point.seconds == 0.0) continue;
        }
        SyncRowSegment& last = map.segments.back();
        if (point.seconds < last.seconds) continue;
        if (point.seconds == last.seconds) {
            last.seconds_per_row = seconds_per_row;
            continue;
        }
        // The row reached so far carries over, so rows stay continuous across a tempo change: 0.5
        // s per beat at 8 rows is 0.0625 s per row, and a change at 2 s starts at row 32.
        const double row = last.row + (point.seconds - last.seconds) / last.seconds_per_row;
        map.segments.push_back({point.seconds, row, seconds_per_row});
    }
    if (map.segments.empty()) map.segments.push_back({0.0, 0.0, 0.5 / rows});
    return map;
}

double sync_row_at(const SyncRowMap& map, double seconds) {
    size_t i = 0;
    while (i + 1 < map.segments.size() && map.segments[i + 1].seconds <= seconds) ++i;
    const SyncRowSegment& s = map.segments[i];
    return s.row + (seconds - s.seconds) / s.seconds_per_row;
}

double sync_seconds_at(const SyncRowMap& map, double row) {
    size_t i = 0;
    while (i + 1 < map.segments.size() && map.segments[i + 1].row <= row) ++i;
    const SyncRowSegment& s = map.segments[i];
    return s.seconds + (row - s.row) * s.seconds_per_row;
}
