#include "app/tune_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr long max_tune_bytes = 4 << 20;  // a 1 MiB patch block plus every other section fits
std::vector<uint8_t> tune_bytes;  // kept for the whole run
}  // namespace

bool load_tune_file(const char* path, const uint8_t** image, uint32_t* length) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "driftwane: cannot read tune %s: %s\n", path, std::strerror(errno));
        return false;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size <= 0 || size > max_tune_bytes || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fprintf(stderr, "driftwane: %s is not a tune image (size %ld bytes)\n", path, size);
        std::fclose(file);
        return false;
    }
    tune_bytes.resize(static_cast<size_t>(size));
    const size_t got = std::fread(tune_bytes.data(), 1, tune_bytes.size(), file);
    std::fclose(file);
    if (got != tune_bytes.size()) {
        std::fprintf(stderr, "driftwane: cannot read tune %s\n", path);
        return false;
    }
    *image = tune_bytes.data();
    *length = static_cast<uint32_t>(tune_bytes.size());
    return true;
}
