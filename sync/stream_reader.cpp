/*
 * Cuts a byte stream into the greeting and single commands. Bytes gather in `pending` until the
 * length of the current item is reached, so an item split over several calls resumes where it
 * stopped. The greeting comes first; after it, a command's first byte gives the length, the rest
 * is collected and the whole is decoded. A wrong greeting, an unknown byte or a bad field sets
 * `broken`, after which calls take no more bytes.
 */
#include "sync/stream_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sync/protocol.h"

namespace {

// A command's length with its command byte; 0 for a byte the editor never sends.
size_t command_bytes(uint8_t command) {
    switch (command) {
    case sync_command_set_key: return 14;
    case sync_command_delete_key: return 9;
    case sync_command_set_row: return 5;
    case sync_command_pause: return 2;
    case sync_command_save_tracks: return 1;
    default: return 0;
    }
}

// Moves bytes into `pending` until it holds `wanted`; true once it does.
bool fill(SyncStreamReader& r, size_t wanted, const uint8_t** bytes, size_t* size) {
    // pending_bytes must not exceed `wanted`, or this unsigned subtraction wraps; the reader
    // therefore resets it to 0 after each complete item.
    const size_t take = std::min(wanted - r.pending_bytes, *size);
    std::memcpy(r.pending + r.pending_bytes, *bytes, take);
    r.pending_bytes += take;
    *bytes += take;
    *size -= take;
    return r.pending_bytes == wanted;
}

bool decode(const uint8_t* p, SyncCommand* out) {
    *out = SyncCommand{};
    switch (p[0]) {
    case sync_command_set_key: {
        out->kind = SyncCommandKind::set_key;
        out->track = sync_get_u32_be(p + 1);
        out->key.row = static_cast<int32_t>(sync_get_u32_be(p + 5));
        const uint32_t bits = sync_get_u32_be(p + 9);
        std::memcpy(&out->key.value, &bits, 4);
        // A NaN or infinite value would spread through the interpolation between keys, and the
        // type byte is checked before the cast to the enum.
        if (!sync_key_type_valid(p[13]) || !std::isfinite(out->key.value)) return false;
        out->key.type = static_cast<SyncKeyType>(p[13]);
        return true;
    }
    case sync_command_delete_key:
        out->kind = SyncCommandKind::delete_key;
        out->track = sync_get_u32_be(p + 1);
        out->key.row = static_cast<int32_t>(sync_get_u32_be(p + 5));
        return true;
    case sync_command_set_row:
        out->kind = SyncCommandKind::set_row;
        out->row = static_cast<int32_t>(sync_get_u32_be(p + 1));
        return true;
    case sync_command_pause:
        out->kind = SyncCommandKind::pause;
        out->paused = p[1] != 0;
        return true;
    default:
        // Only save_tracks arrives here, because command_bytes has already turned unknown bytes
        // away.
        out->kind = SyncCommandKind::save_tracks;
        return true;
    }
}

}  // namespace

SyncReadResult sync_stream_read(SyncStreamReader& r, const uint8_t** bytes, size_t* size, SyncCommand* out) {
    if (r.broken) return SyncReadResult::malformed;
    if (!r.greeted) {
        if (!fill(r, sync_server_greeting_bytes, bytes, size)) return SyncReadResult::need_more;
        r.pending_bytes = 0;
        if (std::memcmp(r.pending, sync_server_greeting, sync_server_greeting_bytes) != 0) {
            r.broken = true;
            return SyncReadResult::malformed;
        }
        r.greeted = true;
        return SyncReadResult::greeted;
    }
    if (*size == 0 && r.pending_bytes == 0) return SyncReadResult::need_more;
    if (r.pending_bytes == 0) fill(r, 1, bytes, size);
    const size_t length = command_bytes(r.pending[0]);
    if (length == 0) {
        r.broken = true;
        return SyncReadResult::malformed;
    }
    // For a one-byte command this takes nothing and returns true at once.
    if (!fill(r, length, bytes, size)) return SyncReadResult::need_more;
    // Only the count is cleared; decode still reads the bytes.
    r.pending_bytes = 0;
    if (!decode(r.pending, out)) {
        r.broken = true;
        return SyncReadResult::malformed;
    }
    return SyncReadResult::command;
}
