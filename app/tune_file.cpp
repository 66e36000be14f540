#include "app/tune_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if DRIFTWANE_TUNE_SOURCES
#include "app/capture.h"
#include "tools/tune/tune_source.h"
#include "tools/tune/tune_timing.h"
#endif

namespace {
constexpr long max_tune_bytes = 4 << 20;  // a 1 MiB patch block plus every other section fits
std::vector<uint8_t> tune_bytes;  // kept for the whole run

#if !DRIFTWANE_TUNE_SOURCES
bool read_image(const char* path) {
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
    return true;
}
#endif

#if DRIFTWANE_TUNE_SOURCES
// A song text is compiled as driftwane-tune builds it; a tune longer than the screens' 126 bars is
// said to be cut where the production starts over.
bool read_source(const char* path) {
    TuneSource source;
    std::string error;
    if (!load_tune_source(path, source, error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return false;
    }
    for (const std::string& w : source.warnings) std::fprintf(stderr, "driftwane: warning: %s\n", w.c_str());
    const TuneData& tune = source.tune;
    const double seconds =
        tune_sample_of_tick(tune, std::max(tune.length_ticks, tune_last_tick(tune)), 44100) / 44100.0;
    if (seconds > production_seconds + 0.0005)
        std::fprintf(stderr,
                     "driftwane: %s lasts %.2f s; the production's 126 bars end at %.2f s and start again from the "
                     "first, so its last %.2f s are not heard\n",
                     path, seconds, production_seconds, seconds - production_seconds);
    tune_bytes = std::move(source.image);
    return true;
}
#endif

}  // namespace

bool load_tune_file(const char* path, const uint8_t** image, uint32_t* length) {
#if DRIFTWANE_TUNE_SOURCES
    if (!read_source(path)) return false;
#else
    if (!read_image(path)) return false;
#endif
    *image = tune_bytes.data();
    *length = static_cast<uint32_t>(tune_bytes.size());
    return true;
}
