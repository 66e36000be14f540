/*
 * Feeds the production's tracks with keys, from a sync editor over the network or from track
 * files, and turns playing time into track rows. sync_link_begin binds the tracks, builds the row
 * map, then connects or loads, and installs the hook through which bound values are written. While
 * linked, sync_link_poll exchanges state with the editor and passes its pause and seek requests to
 * the director. Everything works on the single editor_link object.
 */
#include "app/sync_link.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/production_length.h"
#include "app/production_source.h"
#include "app/sync_bindings.h"
#include "director/director.h"
#include "director/production_model.h"
#include "director/sync_state.h"
#include "music/tune_player.h"
#include "music/tune_tempo.h"
#include "production/production_text.h"
#include "production/shipped_production.h"
#include "sync/client.h"
#include "sync/row_map.h"
#include "sync/track_file.h"

namespace {

struct SyncLink {
    SyncTrackSet tracks;
    SyncClient client;
    bool linked = false;  // --sync
    bool recording = false;
    std::string folder = "tracks";
    bool page_files = false;  // tracks come from page_tracks, not the disk
    std::vector<std::pair<std::string, std::vector<uint8_t>>> page_tracks;
    double rows_per_beat = 8.0;
    // Translates both ways between seconds and rows; built in sync_link_begin from the tune's
    // tempo points and rows_per_beat.
    SyncRowMap rows;
};
SyncLink editor_link;

// Counts from the first call and is steady, so timeouts are not disturbed when the system time is
// changed.
double clock_seconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every track's keys from the page's bytes (a track without a file has none).
void load_page_tracks(std::vector<std::string>* problems) {
    // Old keys go first, so that loading again replaces them instead of mixing two versions.
    sync_clear_keys(editor_link.tracks);
    for (size_t i = 0; i < editor_link.tracks.tracks.size(); ++i) {
        const std::string file = sync_track_file_name(editor_link.tracks.tracks[i].name);
        for (const auto& [name, bytes] : editor_link.page_tracks) {
            if (name != file) continue;
            std::vector<SyncKey> keys;
            std::string error;
            if (!sync_parse_track_file(bytes.data(), bytes.size(), &keys, &error)) {
                problems->push_back(file + ": " + error);
                // A file that does not parse adds no keys at all, since they are set only after
                // the whole file has been read.
                break;
            }
            for (const SyncKey& key : keys) sync_set_key(editor_link.tracks, static_cast<uint32_t>(i), key);
        }
    }
}

void load_tracks() {
    std::vector<std::string> problems;
    if (editor_link.page_files) load_page_tracks(&problems);
    else sync_load_track_files(editor_link.tracks, editor_link.folder, &problems);
    for (const std::string& p : problems) std::fprintf(stderr, "driftwane: %s (that track stays at 0)\n", p.c_str());
}

// Has the plain form the frame hook needs: it supplies the tracks and the row of the current
// production time.
void write_bound_values() { write_production_tracks(editor_link.tracks, sync_link_row()); }

// The production of --production (or the shipped one), with its tracks' folder: --tracks, else
// the text's `tracks` beside it, else "tracks" beside it (or in the working folder).
Production* played_production(const AppOptions& options, std::string* folder) {
    // A production loaded from a text takes precedence; path below is null exactly when none is
    // loaded.
    Production* p = loaded_production() != nullptr ? loaded_production() : shipped_production();
    const char* path = loaded_production_path();
    const std::string named = p != nullptr && !p->tracks_folder.empty() ? p->tracks_folder : "tracks";
    if (options.tracks) *folder = options.tracks;
    else if (path != nullptr) *folder = beside_file(path, named);
    else *folder = named;
    return p;
}

// The editor's row as production seconds, inside the production.
float seconds_of_row(int32_t row) {
    const double seconds = sync_seconds_at(editor_link.rows, row);
    // Written as a negation so that a NaN also ends up at 0, along with rows before the start.
    if (!(seconds > 0.0)) return 0.0f;
    // One millisecond before the end, because the end itself is where the production wraps. For
    // 241.92 s, a row at 300 s becomes 241.919.
    const double last = production_seconds - 0.001;
    return static_cast<float>(seconds < last ? seconds : last);
}

void save_tracks() {
    std::string error;
    if (sync_save_track_files(editor_link.tracks, editor_link.folder, &error))
        std::fprintf(stderr, "driftwane: saved %zu tracks to %s\n", editor_link.tracks.tracks.size(), editor_link.folder.c_str());
    else
        std::fprintf(stderr, "driftwane: the tracks were not saved: %s\n", error.c_str());
}

// One exchange with the editor, shared by the poll and the wait before a recording. Messages and
// saving are dealt with here; pause and seek are left to the caller, as a recording must ignore
// them.
SyncClientEvents update_client() {
    const bool playing = !director_paused();
    // The editor gets whole rows, rounded down: at 12.9 the row is still 12.
    const int32_t row = static_cast<int32_t>(std::floor(sync_link_row()));
    const SyncClientEvents events = sync_client_update(editor_link.client, editor_link.tracks, clock_seconds(), row, playing);
    if (events.connected) std::fprintf(stderr, "driftwane: sync editor connected\n");
    if (events.lost)
        std::fprintf(stderr, "driftwane: sync editor lost (%s); playing on, trying again\n", editor_link.client.lost_reason.c_str());
    if (events.save) save_tracks();
    return events;
}

// A recording draws every frame with the editor's keys: wait for the editor, then for its keys to
// stop arriving.
void wait_for_editor_keys() {
    // Up to 5 s for the connection. After that, 0.3 s without a change in the number of keys
    // counts as finished, and 10 s from the start ends the wait in any case.
    const double give_up = clock_seconds() + 5.0;
    while (editor_link.client.state != SyncLinkState::connected && clock_seconds() < give_up) {
        update_client();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (editor_link.client.state != SyncLinkState::connected) {
        std::fprintf(stderr, "driftwane: no sync editor answered; recording without its keys\n");
        return;
    }
    size_t keys = editor_link.tracks.total_keys;
    double quiet_since = clock_seconds();
    while (clock_seconds() - quiet_since < 0.3 && clock_seconds() < give_up + 5.0) {
        update_client();
        if (editor_link.tracks.total_keys != keys) {
            keys = editor_link.tracks.total_keys;
            // Each change in the count starts the quiet period again.
            quiet_since = clock_seconds();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

bool sync_link_begin(const AppOptions& options, bool recording) {
    Production* production = played_production(options, &editor_link.folder);
    if (production != nullptr) {
        // Comes before connecting or loading, since both work on the track names that binding adds
        // to the set.
        bind_production_tracks(*production, editor_link.tracks);
        editor_link.rows_per_beat = production->rows_per_beat;
    }
    std::vector<SyncTempoPoint> tempo;
    // Reads the tempo from tune_player, so the map follows whatever tune the player holds at this
    // call.
    for (const TuneTempo& t : tune_tempo_map(tune_player)) tempo.push_back({t.seconds, t.seconds_per_beat});
    editor_link.rows = sync_make_row_map(tempo, editor_link.rows_per_beat);
    editor_link.recording = recording;
    editor_link.linked = options.sync != nullptr;
    if (editor_link.linked) {
        std::string host, error;
        uint16_t port = 0;
        sync_parse_endpoint(options.sync, &host, &port);
        if (!sync_client_open(editor_link.client, host.c_str(), port, &error)) {
            std::fprintf(stderr, "driftwane: --sync: %s\n", error.c_str());
            return false;
        }
        // Blocks until the keys have settled or time runs out, so that the first recorded frame
        // already uses them.
        if (recording) wait_for_editor_keys();
    } else if (!editor_link.tracks.tracks.empty()) {
        // Only without an editor: when linked, the keys come over the connection and the track
        // files are not read.
        load_tracks();
    }
    // Without a bound track no hook is set, and frames skip the call.
    if (production_tracks_bound()) set_frame_values_hook(write_bound_values);
    return true;
}

// Does nothing unless an editor was asked for, so it can be called on every frame.
void sync_link_poll() {
    if (!editor_link.linked) return;
    const SyncClientEvents events = update_client();
    // Frames at fixed times (recordings) take the editor's keys only.
    if (editor_link.recording) return;
    if (events.pause_changed) director_pause(events.paused);
    // Follows the pause request, so when both arrive together the pause state is set before the
    // jump.
    if (events.seek) director_jump(seconds_of_row(events.seek_row));
}

void sync_link_rebind() {
    Production* production = loaded_production();
    if (production == nullptr) return;
    // Binding only adds names not yet in the set, so a larger count afterwards means the new text
    // uses a track whose keys have not been read.
    const size_t known = editor_link.tracks.tracks.size();
    bind_production_tracks(*production, editor_link.tracks);
    if (!editor_link.linked && editor_link.tracks.tracks.size() > known) load_tracks();
    // Set or cleared each time, because a changed text may have gained its first track or dropped
    // its last.
    set_frame_values_hook(production_tracks_bound() ? write_bound_values : nullptr);
}

// From the first call on, tracks are loaded from these copies and no longer from the folder. Calls
// belong before sync_link_begin, which does the loading; the caller's buffer may be freed
// afterwards.
void sync_link_add_track_bytes(const char* file_name, const uint8_t* bytes, size_t size) {
    editor_link.page_files = true;
    editor_link.page_tracks.emplace_back(file_name, std::vector<uint8_t>(bytes, bytes + size));
}

void sync_link_end() {
    sync_client_close(editor_link.client);
    // Clearing the hook stops later frames from writing track values.
    set_frame_values_hook(nullptr);
}

// Fractional, so values can move smoothly between two rows; update_client rounds it down for the
// editor.
double sync_link_row() { return sync_row_at(editor_link.rows, sync_state.demo_time); }

const SyncTrackSet& sync_link_tracks() { return editor_link.tracks; }
