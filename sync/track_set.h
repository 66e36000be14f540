// The tracks a production uses, by name, in the order it asked for them: that order is also the
// track numbering of the editor link. Bounded in tracks and in keys, whoever sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sync/track.h"

inline constexpr size_t sync_max_tracks = 256;
inline constexpr size_t sync_max_total_keys = 1u << 18;  // 3 MiB of keys at most

struct SyncTrackSet {
    std::vector<SyncTrack> tracks;
    size_t total_keys = 0;
};

// The index of the named track, added (without keys) when it is new. -1 when the name is not a
// valid track name or the set is full.
int sync_track_index(SyncTrackSet& set, std::string_view name);
// The named track, or null.
const SyncTrack* sync_find_track(const SyncTrackSet& set, std::string_view name);

// False when there is no such track or the key would exceed a bound.
bool sync_set_key(SyncTrackSet& set, uint32_t track, const SyncKey& key);
// False when there is no such track; a row without a key is not an error.
bool sync_delete_key(SyncTrackSet& set, uint32_t track, int32_t row);
void sync_clear_keys(SyncTrackSet& set);

// Reads every track's file from `folder`. A missing file leaves the track without keys; a file
// that cannot be read or is malformed leaves it without keys and adds "FILE: reason" to `problems`.
// True when nothing went wrong.
bool sync_load_track_files(SyncTrackSet& set, const std::string& folder, std::vector<std::string>* problems);
// Writes every track's file into `folder` (created when missing). False with the first reason.
bool sync_save_track_files(const SyncTrackSet& set, const std::string& folder, std::string* error);
