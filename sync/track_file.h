// Track files in the format sync editors and players exchange: per track one file named
// "sync_" + the encoded track name + ".track", holding a 32-bit key count and then per key a
// 32-bit row, a 32-bit float value and one type byte, all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sync/track.h"

// The file name of a track: letters, digits, '.', '_' and '/' stay, every other byte becomes '-'
// and two upper-case hex digits ("camera:x" -> "sync_camera-3Ax.track").
std::string sync_track_file_name(std::string_view track_name);

// Whether a name can be a track's: 1 to 127 bytes, no NUL, and since '/' makes folders, no
// component that is empty, "." or ".." (a name must not reach outside the tracks folder).
bool sync_track_name_valid(std::string_view track_name);

// The bytes of a track file holding `keys`.
std::vector<uint8_t> sync_track_file_bytes(const std::vector<SyncKey>& keys);

// Reads a track file's bytes. False with the reason when the size does not match the count, the
// count is above sync_max_keys_per_track, a type is unknown, a value is not finite or the rows
// are not strictly ascending; `keys` is then left empty.
bool sync_parse_track_file(const uint8_t* bytes, size_t size, std::vector<SyncKey>* keys, std::string* error);
