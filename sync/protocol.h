// The editor link's wire format. The demo connects, sends its greeting and reads the editor's;
// then both sides send commands of one byte followed by fixed fields, integers big-endian:
//   editor -> demo: SET_KEY  u32 track, u32 row, f32 value (its bits as u32), u8 type
//                   DELETE_KEY u32 track, u32 row
//                   SET_ROW  u32 row          PAUSE u8 flag (1 paused)     SAVE_TRACKS
//   demo -> editor: GET_TRACK u32 name length, the name's bytes (tracks are numbered in this order)
//                   SET_ROW  u32 row          (while playing, whenever the row changes)
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char sync_client_greeting[] = "hello, synctracker!";
inline constexpr char sync_server_greeting[] = "hello, demo!";
inline constexpr size_t sync_client_greeting_bytes = sizeof sync_client_greeting - 1;
inline constexpr size_t sync_server_greeting_bytes = sizeof sync_server_greeting - 1;
inline constexpr uint16_t sync_default_port = 1338;

enum SyncCommandByte : uint8_t {
    sync_command_set_key = 0,
    sync_command_delete_key = 1,
    sync_command_get_track = 2,
    sync_command_set_row = 3,
    sync_command_pause = 4,
    sync_command_save_tracks = 5,
};

inline void sync_put_u32_be(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

inline uint32_t sync_get_u32_be(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}
