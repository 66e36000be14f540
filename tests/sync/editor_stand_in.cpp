/*
 * Plays the server end of the sync protocol with one listening socket and one demo connection, and
 * has no thread of its own. Bytes from the demo are read only inside editor_poll, which the accept
 * and wait functions call in a loop; parse then turns them into track names and rows. Outgoing
 * messages are built in big-endian order and leave through send_all. editor_listen comes first,
 * then editor_accept, which starts each connection from cleared state.
 */
#include "editor_stand_in.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "sync/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// A send may take only part of the bytes, so this loops until all are gone. Zero counts as no room
// yet and is retried; the five seconds cover the whole message. After a false, part of it may
// already be sent.
bool send_all(EditorStandIn& e, const void* bytes, size_t count) {
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const long sent = platform::socket_send(e.demo, p, count);
        if (sent < 0) return false;
        if (sent == 0) {
            if (Clock::now() > give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        p += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

// Takes complete GET_TRACK and SET_ROW messages off the front of what was received.
void parse(EditorStandIn& e) {
    // Counts the bytes used up. They are erased once at the end, so an incomplete message stays in
    // front for the next poll: of 12 bytes holding SET_ROW messages, 10 go and 2 wait.
    size_t at = 0;
    std::vector<uint8_t>& r = e.received;
    for (;;) {
        if (!e.greeted) {
            if (r.size() - at < sync_client_greeting_bytes) break;
            if (std::memcmp(r.data() + at, sync_client_greeting, sync_client_greeting_bytes) != 0) {
                e.demo_gone = true;
                break;
            }
            at += sync_client_greeting_bytes;
            e.greeted = true;
            continue;
        }
        if (r.size() - at < 5) break;
        const uint8_t command = r[at];
        const uint32_t value = sync_get_u32_be(r.data() + at + 1);
        if (command == sync_command_set_row) {
            e.rows.push_back(static_cast<int32_t>(value));
            at += 5;
        } else if (command == sync_command_get_track) {
            // The name may still be on its way: "camera:x" needs 5 + 8 bytes, so with 9 received,
            // 4 < 8 waits. The check above keeps the subtraction from going below zero.
            if (r.size() - at - 5 < value) break;
            e.tracks.emplace_back(reinterpret_cast<const char*>(r.data() + at + 5), value);
            at += 5 + value;
        } else {
            e.demo_gone = true;  // a demo never sends anything else
            break;
        }
    }
    r.erase(r.begin(), r.begin() + static_cast<long>(at));
}

void put_key_head(uint8_t* out, uint8_t command, int track, int32_t row) {
    out[0] = command;
    sync_put_u32_be(out + 1, static_cast<uint32_t>(track));
    sync_put_u32_be(out + 5, static_cast<uint32_t>(row));
}

}  // namespace

bool editor_listen(EditorStandIn& e, uint16_t port, std::string* error) {
    return platform::socket_listen("127.0.0.1", port, &e.listener, &e.port, error);
}

bool editor_accept(EditorStandIn& e, int timeout_ms) {
    editor_drop_demo(e);
    if (!platform::socket_wait_readable(e.listener, timeout_ms)) return false;
    if (!platform::socket_accept(e.listener, &e.demo)) return false;
    // The greeting gets a fresh time-out after the wait for the connection, so the two together
    // can take twice timeout_ms.
    const auto give_up = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!e.greeted && !e.demo_gone && Clock::now() < give_up) editor_poll(e, 10);
    return e.greeted && send_all(e, sync_server_greeting, sync_server_greeting_bytes);
}

void editor_poll(EditorStandIn& e, int timeout_ms) {
    if (!platform::socket_open(e.demo)) return;
    if (timeout_ms > 0) platform::socket_wait_readable(e.demo, timeout_ms);
    uint8_t buffer[4096];
    for (;;) {
        const long got = platform::socket_receive(e.demo, buffer, sizeof buffer);
        // Parsing still follows, so messages that arrived before the connection ended are counted.
        if (got < 0) e.demo_gone = true;
        if (got <= 0) break;
        e.received.insert(e.received.end(), buffer, buffer + got);
    }
    parse(e);
}

int editor_wait_track(EditorStandIn& e, const std::string& name, int timeout_ms) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Looks before checking the time, so a name already asked for is found even with a
        // time-out of 0.
        for (size_t i = 0; i < e.tracks.size(); ++i)
            if (e.tracks[i] == name) return static_cast<int>(i);
        if (e.demo_gone || Clock::now() > give_up) return -1;
        editor_poll(e, 10);
    }
}

bool editor_wait_row(EditorStandIn& e, int32_t low, int32_t high, int timeout_ms) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Starts at the oldest stored row, so reports from before the call match too unless the caller
    // clears rows first.
    size_t seen = 0;
    for (;;) {
        for (; seen < e.rows.size(); ++seen)
            if (e.rows[seen] >= low && e.rows[seen] <= high) return true;
        if (e.demo_gone || Clock::now() > give_up) return false;
        editor_poll(e, 10);
    }
}

bool editor_set_key(EditorStandIn& e, int track, const SyncKey& key) {
    // Command 1, track 4, row 4, value 4, type 1. The value travels as its float bits: 1.0 becomes
    // 3F 80 00 00.
    uint8_t message[14];
    put_key_head(message, sync_command_set_key, track, key.row);
    uint32_t bits;
    std::memcpy(&bits, &key.value, 4);
    sync_put_u32_be(message + 9, bits);
    message[13] = static_cast<uint8_t>(key.type);
    return send_all(e, message, sizeof message);
}

bool editor_delete_key(EditorStandIn& e, int track, int32_t row) {
    uint8_t message[9];
    put_key_head(message, sync_command_delete_key, track, row);
    return send_all(e, message, sizeof message);
}

bool editor_set_row(EditorStandIn& e, int32_t row) {
    uint8_t message[5] = {sync_command_set_row};
    sync_put_u32_be(message + 1, static_cast<uint32_t>(row));
    return send_all(e, message, sizeof message);
}

bool editor_pause(EditorStandIn& e, bool paused) {
    const uint8_t message[2] = {sync_command_pause, static_cast<uint8_t>(paused ? 1 : 0)};
    return send_all(e, message, sizeof message);
}

bool editor_save(EditorStandIn& e) {
    const uint8_t message = sync_command_save_tracks;
    return send_all(e, &message, 1);
}

bool editor_send(EditorStandIn& e, const void* bytes, size_t count) { return send_all(e, bytes, count); }

void editor_drop_demo(EditorStandIn& e) {
    platform::socket_close(e.demo);
    e.tracks.clear();
    e.rows.clear();
    // A leftover half message would otherwise be read as the start of the next demo's greeting.
    e.received.clear();
    e.greeted = false;
    e.demo_gone = false;
}

void editor_close(EditorStandIn& e) {
    editor_drop_demo(e);
    platform::socket_close(e.listener);
}
