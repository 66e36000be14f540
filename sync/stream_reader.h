// Reads what the editor sends, in whatever pieces the network delivers it: first its greeting,
// then one command at a time. Holds at most one command's bytes; anything that is not the
// greeting or a known command makes the stream malformed for good.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sync/track.h"

enum class SyncCommandKind : uint8_t { set_key, delete_key, set_row, pause, save_tracks };

struct SyncCommand {
    SyncCommandKind kind = SyncCommandKind::set_row;
    uint32_t track = 0;  // set_key, delete_key
    SyncKey key;         // set_key (key.row also for delete_key)
    int32_t row = 0;     // set_row
    bool paused = false; // pause
};

enum class SyncReadResult {
    need_more,  // every byte given has been taken; nothing complete yet
    greeted,    // the editor's greeting has arrived
    command,    // one command is in `out`
    malformed,  // a wrong greeting, an unknown command or a field out of range
};

struct SyncStreamReader {
    bool greeted = false;
    bool broken = false;
    uint8_t pending[16] = {};
    size_t pending_bytes = 0;
};

// Takes bytes from the front of [*bytes, *bytes + *size) until something is complete, advancing
// them past what it took. Call again with the rest until it answers need_more.
SyncReadResult sync_stream_read(SyncStreamReader& reader, const uint8_t** bytes, size_t* size, SyncCommand* out);
