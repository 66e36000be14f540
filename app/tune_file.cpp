#include "app/tune_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/safe_file.h"

namespace {
constexpr long max_tune_bytes = 4 << 20;  // a 1 MiB patch block plus every other section fits
std::vector<uint8_t> tune_bytes;  // kept for the whole run
}  // namespace

bool load_tune_file(const char* path, const uint8_t** image, uint32_t* length) {
    std::string error;
    if (!read_input_file(path, tune_bytes, error)) {
        std::fprintf(stderr, "driftwane: cannot read tune %s\n", error.c_str());
        return false;
    }
    if (tune_bytes.empty() || tune_bytes.size() > static_cast<size_t>(max_tune_bytes)) {
        std::fprintf(stderr, "driftwane: %s is not a tune image (size %zu bytes)\n", path, tune_bytes.size());
        return false;
    }
    *image = tune_bytes.data();
    *length = static_cast<uint32_t>(tune_bytes.size());
    return true;
}
