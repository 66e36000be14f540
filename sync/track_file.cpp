/*
 * Builds track file names and converts key lists to and from file bytes. Shifts fix the byte
 * order, so the files do not depend on the machine's own. The parser checks the total size before
 * it touches a key, and each key before keeping it, so a list it accepts has the row order that
 * the searches in a track rely on.
 */
#include "sync/track_file.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t count_bytes = 4;
// Row 4, value 4 and type 1; keys are converted field by field because the struct may contain
// padding.
constexpr size_t key_bytes = 9;

// Takes unsigned char because isalnum is undefined for negative values, which a plain char from
// 0x80 up can be.
bool kept_in_file_name(unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '/'; }

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::string sync_track_file_name(std::string_view track_name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string name = "sync_";
    for (const char ch : track_name) {
        const auto c = static_cast<unsigned char>(ch);
        if (kept_in_file_name(c)) {
            name += ch;
        } else {
            // '-' is not a kept character, so it is written as "-2D" itself and two different
            // track names cannot give the same string.
            name += '-';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name + ".track";
}

bool sync_track_name_valid(std::string_view track_name) {
    if (track_name.empty() || track_name.size() > 127) return false;
    if (track_name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // The `<=` lets a trailing slash be seen: for "a/" the second pass starts at 2, the size,
    // finds an empty part and rejects the name.
    while (start <= track_name.size()) {
        size_t end = track_name.find('/', start);
        if (end == std::string_view::npos) end = track_name.size();
        const std::string_view part = track_name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::vector<uint8_t> sync_track_file_bytes(const std::vector<SyncKey>& keys) {
    std::vector<uint8_t> out;
    out.reserve(count_bytes + key_bytes * keys.size());
    put_u32(out, static_cast<uint32_t>(keys.size()));
    for (const SyncKey& key : keys) {
        uint32_t value_bits;
        std::memcpy(&value_bits, &key.value, 4);
        put_u32(out, static_cast<uint32_t>(key.row));
        put_u32(out, value_bits);
        out.push_back(static_cast<uint8_t>(key.type));
    }
    return out;
}

bool sync_parse_track_file(const uint8_t* bytes, size_t size, std::vector<SyncKey>* keys, std::string* error) {
    keys->clear();
    auto fail = [&](const char* why) {
        keys->clear();
        if (error) *error = why;
        return false;
    };
    if (size < count_bytes) return fail("shorter than its key count");
    const uint32_t count = get_u32(bytes);
    // Tested before the multiplication and the reserve, so a count read from the file can ask for
    // at most 65,536 keys, a file of 589,828 bytes.
    if (count > sync_max_keys_per_track) return fail("more keys than a track may hold");
    if (size != count_bytes + key_bytes * static_cast<size_t>(count))
        return fail("its size does not match its key count");
    keys->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + count_bytes + key_bytes * i;
        SyncKey key;
        key.row = static_cast<int32_t>(get_u32(p));
        const uint32_t value_bits = get_u32(p + 4);
        std::memcpy(&key.value, &value_bits, 4);
        if (!sync_key_type_valid(p[8])) return fail("a key of unknown type");
        if (!std::isfinite(key.value)) return fail("a key whose value is not a number");
        if (!keys->empty() && key.row <= keys->back().row) return fail("its rows are not in ascending order");
        key.type = static_cast<SyncKeyType>(p[8]);
        keys->push_back(key);
    }
    return true;
}
