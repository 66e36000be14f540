/*
 * Keeps a link to a sync editor alive from a per-frame update, moving through waiting, connecting,
 * greeting and connected as far as the socket allows in each call. Incoming commands change the
 * track set or are handed back as events; outgoing messages collect in one fixed buffer that is
 * flushed at the end of the update. A failure at any stage goes through close_link, which returns
 * to waiting and sets the time of the next attempt.
 */
#include "sync/client.h"

#include <cstdlib>
#include <cstring>

#include "sync/protocol.h"

namespace {

// Bytes taken from the socket in one update at most: a flood is spread over frames.
constexpr size_t receive_limit_per_update = 65536;

// Takes the whole message or nothing, so a full buffer never cuts a message short. Comparing with
// the space left also avoids an overflow that adding count to out_bytes could cause.
bool queue(SyncClient& c, const void* bytes, size_t count) {
    if (count > SyncClient::out_capacity - c.out_bytes) return false;
    std::memcpy(c.out + c.out_bytes, bytes, count);
    c.out_bytes += count;
    return true;
}

// Reports a loss only for a link that had reached connected, so failed attempts raise no event.
// Unsent bytes are dropped, since the rest of a half-sent message would garble the next
// connection.
void close_link(SyncClient& c, double now, const char* reason, SyncClientEvents& events) {
    platform::socket_close(c.socket);
    if (c.state == SyncLinkState::connected) events.lost = true;
    c.state = SyncLinkState::waiting;
    c.next_attempt = now + c.retry_seconds;
    c.lost_reason = reason;
    c.out_bytes = 0;
}

// Each connection starts with nothing requested or reported, so the tracks are asked for again
// from index 0. When the start fails the state stays waiting, which the caller checks.
void start_connection(SyncClient& c, double now) {
    c.reader = SyncStreamReader{};
    c.out_bytes = 0;
    c.tracks_requested = 0;
    c.row_reported = false;
    if (!platform::socket_connect_start(c.address, &c.socket)) {
        c.next_attempt = now + c.retry_seconds;
        return;
    }
    c.state = SyncLinkState::connecting;
}

void request_tracks(SyncClient& c, const SyncTrackSet& tracks) {
    while (c.tracks_requested < tracks.tracks.size()) {
        const std::string& name = tracks.tracks[c.tracks_requested].name;
        uint8_t head[5];
        head[0] = sync_command_get_track;
        sync_put_u32_be(head + 1, static_cast<uint32_t>(name.size()));
        // Room for head and name is checked together, so a head never goes out without its name:
        // an 8-byte name needs 13 bytes. When there is too little, tracks_requested stays put and
        // a later update resumes with the same track.
        if (sizeof head + name.size() > SyncClient::out_capacity - c.out_bytes) return;
        queue(c, head, sizeof head);
        queue(c, name.data(), name.size());
        ++c.tracks_requested;
    }
}

void report_row(SyncClient& c, int32_t row, bool playing) {
    if (!playing || (c.row_reported && c.reported_row == row)) return;
    uint8_t message[5];
    message[0] = sync_command_set_row;
    sync_put_u32_be(message + 1, static_cast<uint32_t>(row));
    // A row that found no room is not marked as reported, so the next update tries again with the
    // row current then.
    if (!queue(c, message, sizeof message)) return;
    c.row_reported = true;
    c.reported_row = row;
}

// Sends what the socket takes; false when the connection is gone.
bool flush(SyncClient& c) {
    size_t sent_total = 0;
    while (sent_total < c.out_bytes) {
        const long sent = platform::socket_send(c.socket, c.out + sent_total, c.out_bytes - sent_total);
        if (sent < 0) return false;
        // The socket takes no more for now; the rest moves to the front of the buffer and waits
        // for the next update.
        if (sent == 0) break;
        sent_total += static_cast<size_t>(sent);
    }
    std::memmove(c.out, c.out + sent_total, c.out_bytes - sent_total);
    c.out_bytes -= sent_total;
    return true;
}

// Applies one command; false when it names a track that was never asked for or exceeds a bound.
bool apply(SyncClient& c, SyncTrackSet& tracks, const SyncCommand& command, SyncClientEvents& events) {
    switch (command.kind) {
    case SyncCommandKind::set_key:
        // Tracks are known by the order they were requested in, which is their index in the set,
        // so an index at or past tracks_requested names none the editor was told of.
        return command.track < c.tracks_requested && sync_set_key(tracks, command.track, command.key);
    case SyncCommandKind::delete_key:
        return command.track < c.tracks_requested && sync_delete_key(tracks, command.track, command.key.row);
    case SyncCommandKind::set_row:
        // Several row commands in one update overwrite each other, so the last one wins.
        events.seek = true;
        events.seek_row = command.row;
        return true;
    case SyncCommandKind::pause:
        events.pause_changed = true;
        events.paused = command.paused;
        return true;
    case SyncCommandKind::save_tracks:
        events.save = true;
        return true;
    }
    return false;
}

// Reads and applies what has arrived; false (with the reason) when the link must close.
bool receive(SyncClient& c, SyncTrackSet& tracks, SyncClientEvents& events, const char** reason) {
    uint8_t buffer[4096];
    size_t taken = 0;
    // The limit is tested before each read, so one update can take up to 65535 + 4096 bytes. What
    // remains waits in the socket.
    while (taken < receive_limit_per_update) {
        const long got = platform::socket_receive(c.socket, buffer, sizeof buffer);
        if (got < 0) {
            *reason = "the editor closed the connection";
            return false;
        }
        if (got == 0) return true;
        taken += static_cast<size_t>(got);
        const uint8_t* at = buffer;
        size_t left = static_cast<size_t>(got);
        for (;;) {
            SyncCommand command;
            const SyncReadResult result = sync_stream_read(c.reader, &at, &left, &command);
            // The next read overwrites buffer, so a command split between two reads must be
            // carried over in c.reader.
            if (result == SyncReadResult::need_more) break;
            if (result == SyncReadResult::malformed) {
                *reason = c.reader.greeted ? "the editor sent a malformed command" : "the peer is not a sync editor";
                return false;
            }
            if (result == SyncReadResult::greeted) {
                // A fresh editor sends every key again: start from none, as it has them.
                sync_clear_keys(tracks);
                c.state = SyncLinkState::connected;
                ++c.connections;
                events.connected = true;
                request_tracks(c, tracks);
                continue;
            }
            if (!apply(c, tracks, command, events)) {
                *reason = "the editor sent a key out of bounds";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool sync_parse_endpoint(const char* text, std::string* host, uint16_t* port) {
    std::string t = text ? text : "";
    std::string port_text;
    if (!t.empty() && t[0] == '[') {
        const size_t close = t.find(']');
        if (close == std::string::npos) return false;
        *host = t.substr(1, close - 1);
        if (close + 1 < t.size()) {
            if (t[close + 1] != ':') return false;
            port_text = t.substr(close + 2);
        }
    } else {
        const size_t colon = t.rfind(':');
        // Two or more colons without brackets cannot be split into host and port, so all of the
        // text is the host.
        if (colon != std::string::npos && t.find(':') != colon) {
            *host = t;  // a bare IPv6 address
        } else if (colon != std::string::npos) {
            *host = t.substr(0, colon);
            port_text = t.substr(colon + 1);
            if (port_text.empty()) return false;
        } else {
            *host = t;
        }
    }
    if (host->empty()) *host = "127.0.0.1";
    *port = sync_default_port;
    if (port_text.empty()) return true;
    // Allowing only digits keeps out the signs and spaces strtol would accept, and five of them
    // cannot overflow a long; 0 and 65536 to 99999 fail the range test below.
    if (port_text.size() > 5 || port_text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long value = std::strtol(port_text.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

bool sync_client_open(SyncClient& client, const char* host, uint16_t port, std::string* error) {
    sync_client_close(client);
    client.state = SyncLinkState::waiting;
    // Zero lets the first update connect at once instead of waiting out a retry delay.
    client.next_attempt = 0.0;
    return platform::resolve_socket_address(host, port, &client.address, error);
}

SyncClientEvents sync_client_update(SyncClient& c, SyncTrackSet& tracks, double now, int32_t row, bool playing) {
    SyncClientEvents events;
    if (c.state == SyncLinkState::waiting) {
        if (now < c.next_attempt || c.address.length == 0) return events;
        start_connection(c, now);
        if (c.state == SyncLinkState::waiting) return events;
    }
    if (c.state == SyncLinkState::connecting) {
        const platform::SocketProgress progress = platform::socket_connect_progress(c.socket);
        if (progress == platform::SocketProgress::pending) return events;
        if (progress == platform::SocketProgress::failed) {
            close_link(c, now, "no editor is listening", events);
            return events;
        }
        // start_connection emptied the buffer, so the greeting is the first thing sent; it leaves
        // with the flush at the end of this update.
        queue(c, sync_client_greeting, sync_client_greeting_bytes);
        c.state = SyncLinkState::greeting;
        c.greeting_deadline = now + c.greeting_seconds;
    }
    if (c.state == SyncLinkState::greeting && now > c.greeting_deadline) {
        close_link(c, now, "the peer did not answer the greeting", events);
        return events;
    }
    const char* reason = nullptr;
    if (!receive(c, tracks, events, &reason)) {
        // Events gathered before the failure are still returned, so one update can report both
        // connected and lost, as when a bad command follows the greeting in the same read.
        close_link(c, now, reason, events);
        return events;
    }
    if (c.state == SyncLinkState::connected) {
        // Continues requests that found no room earlier and picks up tracks appended to the set
        // since.
        request_tracks(c, tracks);
        report_row(c, row, playing);
    }
    if (!flush(c)) close_link(c, now, "the editor closed the connection", events);
    return events;
}

// Raises no lost event. The address and next_attempt are kept, so a later update would connect
// again.
void sync_client_close(SyncClient& client) {
    platform::socket_close(client.socket);
    client.state = SyncLinkState::waiting;
    client.out_bytes = 0;
}
