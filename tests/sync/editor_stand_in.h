// A sync editor of our own for the tests: listens, greets a demo, learns its tracks from GET_TRACK,
// and sends keys, row moves, pauses and save requests as an editor would. Every wait has a
// time-out so that a faulty demo fails a test instead of hanging it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "sync/track.h"

struct EditorStandIn {
    platform::Socket listener;
    platform::Socket demo;
    uint16_t port = 0;
    std::vector<std::string> tracks;  // in the demo's order: the track numbers of the link
    std::vector<int32_t> rows;        // every SET_ROW the demo reported
    std::vector<uint8_t> received;    // bytes not yet understood
    bool greeted = false;
    bool demo_gone = false;
};

// Listens on 127.0.0.1 at `port` (0: a free port, then in EditorStandIn::port).
bool editor_listen(EditorStandIn& editor, uint16_t port, std::string* error);
// Waits for a demo to connect and greet; answers the greeting.
bool editor_accept(EditorStandIn& editor, int timeout_ms);
// Reads what the demo has sent for up to `timeout_ms` (0: only what has arrived).
void editor_poll(EditorStandIn& editor, int timeout_ms);
// Waits until the demo has asked for `name`; its track number, or -1.
int editor_wait_track(EditorStandIn& editor, const std::string& name, int timeout_ms);
// Waits until the demo reports a row in low..high (among those not yet seen); true when it does.
bool editor_wait_row(EditorStandIn& editor, int32_t low, int32_t high, int timeout_ms);

bool editor_set_key(EditorStandIn& editor, int track, const SyncKey& key);
bool editor_delete_key(EditorStandIn& editor, int track, int32_t row);
bool editor_set_row(EditorStandIn& editor, int32_t row);
bool editor_pause(EditorStandIn& editor, bool paused);
bool editor_save(EditorStandIn& editor);
// Sends raw bytes (malformed streams).
bool editor_send(EditorStandIn& editor, const void* bytes, size_t count);
// Drops the demo's connection (an editor that goes away); the listener stays.
void editor_drop_demo(EditorStandIn& editor);
void editor_close(EditorStandIn& editor);
