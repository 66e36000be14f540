// The editor link's stream reader and the key store behind it, fed whatever a hostile editor might
// send, cut into pieces as the network might deliver it. Keys must stay sorted and counted, and
// the reader must never hold more than one command.
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "sync/protocol.h"
#include "sync/stream_reader.h"
#include "sync/track_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size; the greeting is put in front half of the time, so
    // that the commands behind it are reached.
    const size_t piece = 1 + data[0] % 17;
    const bool greet = (data[0] & 0x80) != 0;
    ++data;
    --size;
    SyncTrackSet tracks;
    for (const char* name : {"a", "b:c", "camera:x"}) sync_track_index(tracks, name);
    SyncStreamReader reader;
    if (greet) {
        const uint8_t* g = reinterpret_cast<const uint8_t*>(sync_server_greeting);
        size_t left = sync_server_greeting_bytes;
        SyncCommand command;
        FUZZ_CHECK(sync_stream_read(reader, &g, &left, &command) == SyncReadResult::greeted);
    }
    bool malformed = false;
    for (size_t at = 0; at < size && !malformed; at += piece) {
        const uint8_t* bytes = data + at;
        size_t left = size - at < piece ? size - at : piece;
        for (;;) {
            SyncCommand command;
            const SyncReadResult result = sync_stream_read(reader, &bytes, &left, &command);
            FUZZ_CHECK(reader.pending_bytes < sizeof reader.pending);
            if (result == SyncReadResult::need_more) {
                FUZZ_CHECK(left == 0);
                break;
            }
            if (result == SyncReadResult::malformed) {
                malformed = true;
                break;
            }
            if (result != SyncReadResult::command) continue;
            if (command.kind == SyncCommandKind::set_key) {
                FUZZ_CHECK(sync_key_type_valid(static_cast<uint8_t>(command.key.type)));
                sync_set_key(tracks, command.track, command.key);
            } else if (command.kind == SyncCommandKind::delete_key) {
                sync_delete_key(tracks, command.track, command.key.row);
            }
        }
    }
    size_t total = 0;
    for (const SyncTrack& track : tracks.tracks) {
        for (size_t i = 1; i < track.keys.size(); ++i) FUZZ_CHECK(track.keys[i - 1].row < track.keys[i].row);
        total += track.keys.size();
        // The value between any two keys lies between their values (t stays in 0..1).
        for (size_t i = 1; i < track.keys.size(); ++i) {
            const SyncKey& a = track.keys[i - 1];
            const SyncKey& b = track.keys[i];
            const double v = sync_track_value(track, a.row + 0.5 * (static_cast<double>(b.row) - a.row));
            const double lo = a.value < b.value ? a.value : b.value, hi = a.value < b.value ? b.value : a.value;
            FUZZ_CHECK(v >= lo - 1e-6 * (1 + (hi - lo)) && v <= hi + 1e-6 * (1 + (hi - lo)));
        }
    }
    FUZZ_CHECK(total == tracks.total_keys && total <= sync_max_total_keys);
    return 0;
}
