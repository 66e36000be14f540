// A sync track: keys at rows, each with a value and the way the value moves on to the next key. The
// value at any row (fractions included) follows the key at or before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SyncKeyType : uint8_t {
    step = 0,    // holds the value until the next key
    linear = 1,  // straight to the next key's value
    smooth = 2,  // eased in and out: t^2 (3 - 2t)
    ramp = 3,    // accelerating: t^2
};
inline constexpr uint8_t sync_key_type_count = 4;

struct SyncKey {
    int32_t row = 0;
    float value = 0.0f;
    SyncKeyType type = SyncKeyType::step;
};

// Enough for a key on every row of an hour at 8 rows per beat and 140 beats per minute.
inline constexpr size_t sync_max_keys_per_track = 1u << 16;

struct SyncTrack {
    std::string name;
    std::vector<SyncKey> keys;  // rows strictly ascending
};

// The value at `row`: 0 without keys, the first key's before it, the last key's from it on, and
// between two keys the earlier key's type applied to t = (row - row0) / (row1 - row0).
double sync_track_value(const SyncTrack& track, double row);

// Adds the key, or replaces the one at its row. False when the track is full.
bool sync_track_set_key(SyncTrack& track, const SyncKey& key);
// Removes the key at `row` if there is one.
void sync_track_delete_key(SyncTrack& track, int32_t row);

// Whether a key's type byte names one of the four types.
inline bool sync_key_type_valid(uint8_t type) { return type < sync_key_type_count; }
