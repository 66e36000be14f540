/*
 * Loads one tune into file-level storage and hands the caller a pointer into it. Depending on
 * DRIFTWANE_TUNE_SOURCES, the bytes come from compiling a song text or straight from a tune image.
 * The names of the files read are kept beside the bytes. A later load replaces both, so a pointer
 * from an earlier load must not be used after it.
 */
#include "app/tune_file.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/safe_file.h"

#if DRIFTWANE_TUNE_SOURCES
#include "app/production_length.h"
#include "song/tune_source.h"
#include "song/tune_timing.h"
#endif

namespace {
std::vector<uint8_t> tune_bytes;  // kept for the whole run
std::vector<std::string> tune_inputs;

#if !DRIFTWANE_TUNE_SOURCES
constexpr long max_tune_bytes = 4 << 20;  // a 1 MiB patch block plus every other section fits

bool read_image(const char* path) {
    std::string error;
    if (!read_input_file(path, tune_bytes, error)) {
        std::fprintf(stderr, "driftwane: cannot read tune %s\n", error.c_str());
        return false;
    }
    // Only the size is checked here, from 1 to 4194304 bytes; the contents are not looked at.
    if (tune_bytes.empty() || tune_bytes.size() > static_cast<size_t>(max_tune_bytes)) {
        std::fprintf(stderr, "driftwane: %s is not a tune image (size %zu bytes)\n", path, tune_bytes.size());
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
    // The later of the two ticks counts, converted to a sample at 44100 Hz and then to seconds:
    // sample 88200 gives 2.0.
    const double seconds =
        tune_sample_of_tick(tune, std::max(tune.length_ticks, tune_last_tick(tune)), 44100) / 44100.0;
    // Half a millisecond of tolerance: an overrun of 0.4 ms passes silently, one of 0.6 ms is
    // reported. The tune loads either way.
    if (seconds > production_seconds + 0.0005)
        std::fprintf(stderr,
                     "driftwane: %s lasts %.2f s; the production's 126 bars end at %.2f s and start again from the "
                     "first, so its last %.2f s are not heard\n",
                     path, seconds, production_seconds, seconds - production_seconds);
    // Stored only after a successful compile, so a failed one leaves the previous bytes and names
    // in place.
    tune_bytes = std::move(source.image);
    tune_inputs = std::move(source.files);
    return true;
}
#endif

}  // namespace

const std::vector<std::string>& tune_file_inputs() { return tune_inputs; }

bool load_tune_file(const char* path, const uint8_t** image, uint32_t* length) {
#if DRIFTWANE_TUNE_SOURCES
    if (!read_source(path)) return false;
#else
    if (!read_image(path)) return false;
    tune_inputs = {path};
#endif
    *image = tune_bytes.data();
    *length = static_cast<uint32_t>(tune_bytes.size());
    return true;
}
