// Track files as a stranger may hand them over: the reader either refuses them or gives keys that
// write back to exactly the same bytes, in ascending rows with known types and finite values.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sync/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<SyncKey> keys;
    std::string error;
    if (!sync_parse_track_file(data, size, &keys, &error)) {
        FUZZ_CHECK(keys.empty() && !error.empty());
        return 0;
    }
    FUZZ_CHECK(keys.size() <= sync_max_keys_per_track);
    for (size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(std::isfinite(keys[i].value));
        FUZZ_CHECK(i == 0 || keys[i - 1].row < keys[i].row);
    }
    const std::vector<uint8_t> written = sync_track_file_bytes(keys);
    FUZZ_CHECK(written.size() == size && std::equal(written.begin(), written.end(), data));
    return 0;
}
