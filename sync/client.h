// The production's end of the editor link: connects to the editor, asks for every track of a
// track set, applies the keys the editor sends, and tells the caller when the editor seeks, pauses
// or asks for the tracks to be saved. Nothing here waits: sync_client_update takes what has
// arrived and sends what the socket takes, once per frame. A missing, lost or misbehaving editor
// closes the link; it is tried again every retry interval while the production plays on with the
// keys it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/socket.h"
#include "sync/stream_reader.h"
#include "sync/track_set.h"

enum class SyncLinkState { waiting, connecting, greeting, connected };

struct SyncClientEvents {
    bool connected = false;   // the editor answered the greeting: every track has been asked for
    bool lost = false;        // the link closed (reason in SyncClient::lost_reason)
    bool seek = false;        // the editor moved to seek_row (the last of this update's moves)
    int32_t seek_row = 0;
    bool pause_changed = false;
    bool paused = false;
    bool save = false;        // the editor asked for the track files
};

struct SyncClient {
    platform::SocketAddress address;
    platform::Socket socket;
    SyncLinkState state = SyncLinkState::waiting;
    double retry_seconds = 0.5;
    double next_attempt = 0.0;  // clock reading of the next connection attempt
    double greeting_seconds = 5.0;  // a peer that does not greet back in this time is left
    double greeting_deadline = 0.0;
    SyncStreamReader reader;
    size_t tracks_requested = 0;   // tracks of the set asked for on this connection
    bool row_reported = false;
    int32_t reported_row = 0;
    // What is still to be sent: the greeting, track requests and row reports. When a slow editor
    // lets it fill, track requests wait and row reports are dropped (a later one supersedes them).
    static constexpr size_t out_capacity = 16384;
    uint8_t out[out_capacity] = {};
    size_t out_bytes = 0;
    std::string lost_reason;
    uint64_t connections = 0;  // greetings answered since the client was opened
};

// "HOST:PORT", "HOST", ":PORT" or "[IPV6]:PORT"; an empty host is 127.0.0.1, a missing port 1338.
bool sync_parse_endpoint(const char* text, std::string* host, uint16_t* port);

// Looks the editor's address up (this may wait for a name server: call it before the frame loop).
bool sync_client_open(SyncClient& client, const char* host, uint16_t port, std::string* error);

// One frame's work: `now` is any clock in seconds, `row` the production's row and `playing`
// whether it moves (rows are reported to the editor only while it does).
SyncClientEvents sync_client_update(SyncClient& client, SyncTrackSet& tracks, double now, int32_t row, bool playing);

void sync_client_close(SyncClient& client);
