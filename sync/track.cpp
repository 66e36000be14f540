/*
 * Keeps a track's keys sorted by row and computes the value between them. Lookup, insertion and
 * deletion use binary search, which works only while rows are strictly ascending;
 * sync_track_set_key preserves that by replacing a key at an equal row and inserting any other at
 * its sorted place.
 */
#include "sync/track.h"

#include <algorithm>
#include <cmath>

namespace {

// The first key at or after `row`.
std::vector<SyncKey>::const_iterator key_at_or_after(const std::vector<SyncKey>& keys, int32_t row) {
    return std::lower_bound(keys.begin(), keys.end(), row,
                            [](const SyncKey& key, int32_t r) { return key.row < r; });
}

double shaped(SyncKeyType type, double t) {
    switch (type) {
    case SyncKeyType::step: return 0.0;
    case SyncKeyType::linear: return t;
    case SyncKeyType::smooth: return t * t * (3.0 - 2.0 * t);
    case SyncKeyType::ramp: return t * t;
    }
    return 0.0;
}

}  // namespace

double sync_track_value(const SyncTrack& track, double row) {
    const std::vector<SyncKey>& keys = track.keys;
    if (keys.empty()) return 0.0;
    // Rows far outside the int range stay at the ends rather than overflowing the conversion.
    if (!(row >= static_cast<double>(keys.front().row))) return keys.front().value;
    if (row >= static_cast<double>(keys.back().row)) return keys.back().value;
    const int32_t whole = static_cast<int32_t>(std::floor(row));
    // The end checks above guarantee a key on both sides, so next - 1 and next are valid. With
    // keys at rows 8 and 16, row 10.5 gives whole = 10 and t = 2.5 / 8 = 0.3125.
    auto next = std::upper_bound(keys.begin(), keys.end(), whole,
                                 [](int32_t r, const SyncKey& key) { return r < key.row; });
    const SyncKey& a = *(next - 1);
    const SyncKey& b = *next;
    // Subtracted in double, since the distance between two int32 rows can overflow int32.
    const double t = (row - a.row) / (static_cast<double>(b.row) - a.row);
    return a.value + (static_cast<double>(b.value) - a.value) * shaped(a.type, t);
}

bool sync_track_set_key(SyncTrack& track, const SyncKey& key) {
    auto at = key_at_or_after(track.keys, key.row);
    if (at != track.keys.end() && at->row == key.row) {
        track.keys[static_cast<size_t>(at - track.keys.begin())] = key;
        return true;
    }
    // Checked after the replacement, so a full track still accepts new values for its existing
    // rows.
    if (track.keys.size() >= sync_max_keys_per_track) return false;
    track.keys.insert(at, key);
    return true;
}

void sync_track_delete_key(SyncTrack& track, int32_t row) {
    auto at = key_at_or_after(track.keys, row);
    if (at != track.keys.end() && at->row == row) track.keys.erase(at);
}
