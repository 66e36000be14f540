/*
 * Registers tracks by name and keeps their keys within a common limit. A track's index is its
 * position in `tracks`, and tracks are only appended here, so an index stays right once given.
 * total_keys must equal the sum of all key lists; setting, deleting, clearing and loading keep it
 * so, and a key list changed directly would upset the limit. Loading fills only tracks already
 * registered, so names must be asked for first.
 */
#include "sync/track_set.h"

#include <filesystem>
#include <system_error>

#include "platform/safe_file.h"
#include "sync/track_file.h"

int sync_track_index(SyncTrackSet& set, std::string_view name) {
    for (size_t i = 0; i < set.tracks.size(); ++i)
        if (set.tracks[i].name == name) return static_cast<int>(i);
    // Reached only for a new name, so tracks already present are still found when the set is full.
    if (!sync_track_name_valid(name) || set.tracks.size() >= sync_max_tracks) return -1;
    set.tracks.push_back(SyncTrack{std::string(name), {}});
    return static_cast<int>(set.tracks.size() - 1);
}

// The pointer leads into the vector, so adding a track later can invalidate it.
const SyncTrack* sync_find_track(const SyncTrackSet& set, std::string_view name) {
    for (const SyncTrack& track : set.tracks)
        if (track.name == name) return &track;
    return nullptr;
}

bool sync_set_key(SyncTrackSet& set, uint32_t track, const SyncKey& key) {
    if (track >= set.tracks.size()) return false;
    SyncTrack& t = set.tracks[track];
    const size_t before = t.keys.size();
    if (set.total_keys >= sync_max_total_keys) {
        // Full: only a key that replaces one at the same row still fits.
        for (const SyncKey& k : t.keys)
            if (k.row == key.row) return sync_track_set_key(t, key);
        return false;
    }
    if (!sync_track_set_key(t, key)) return false;
    // Adds 1 for a new key and 0 for a replacement.
    set.total_keys += t.keys.size() - before;
    return true;
}

bool sync_delete_key(SyncTrackSet& set, uint32_t track, int32_t row) {
    if (track >= set.tracks.size()) return false;
    SyncTrack& t = set.tracks[track];
    const size_t before = t.keys.size();
    sync_track_delete_key(t, row);
    set.total_keys -= before - t.keys.size();
    return true;
}

void sync_clear_keys(SyncTrackSet& set) {
    for (SyncTrack& track : set.tracks) track.keys.clear();
    set.total_keys = 0;
}

bool sync_load_track_files(SyncTrackSet& set, const std::string& folder, std::vector<std::string>* problems) {
    bool ok = true;
    sync_clear_keys(set);
    for (SyncTrack& track : set.tracks) {
        const std::string path = folder + "/" + sync_track_file_name(track.name);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        std::vector<uint8_t> bytes;
        std::string error;
        bool read = read_input_file(path.c_str(), bytes, error);
        if (read && !sync_parse_track_file(bytes.data(), bytes.size(), &track.keys, &error)) {
            error = path + ": " + error;
            read = false;
        }
        // The parsed keys are not yet in total_keys. Four full tracks of 65,536 keys reach the
        // limit of 262,144 exactly; a further file with one key is then dropped whole, while empty
        // ones still load.
        if (read && set.total_keys + track.keys.size() > sync_max_total_keys) {
            track.keys.clear();
            error = path + ": more keys than the tracks together may hold";
            read = false;
        }
        if (!read) {
            ok = false;
            if (problems) problems->push_back(error);
            continue;
        }
        set.total_keys += track.keys.size();
    }
    return ok;
}

bool sync_save_track_files(const SyncTrackSet& set, const std::string& folder, std::string* error) {
    for (const SyncTrack& track : set.tracks) {
        const std::filesystem::path path = std::filesystem::path(folder) / sync_track_file_name(track.name);
        std::error_code ec;
        // A '/' in a track name makes a subfolder: "cam/x" becomes "sync_cam/x.track", so the
        // parent can differ for each track.
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) {
            if (error) *error = "cannot make " + path.parent_path().string() + ": " + ec.message();
            return false;
        }
        const std::vector<uint8_t> bytes = sync_track_file_bytes(track.keys);
        std::string why;
        // Files are written one by one, so a failure leaves those of the earlier tracks already
        // written.
        if (!write_output_file(path.string().c_str(), bytes.data(), bytes.size(), why)) {
            if (error) *error = why;
            return false;
        }
    }
    return true;
}
