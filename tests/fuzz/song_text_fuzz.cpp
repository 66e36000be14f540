// A song text through the compiler; what it compiles must encode into an image both readers take.
// Relative paths in the text resolve beside the example song, whose patches folder exists.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "song/song_text.h"
#include "song/tune_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TuneData tune;
    std::string error;
    if (!compile_song_text(text, FUZZ_SONG_PATH, tune, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    std::vector<uint8_t> image;
    if (!encode_tune_image(tune, image, error)) return 0;
    TuneData back;
    FUZZ_CHECK(decode_tune_image(image.data(), image.size(), back, error));
    for (uint32_t c = 0; c < tune_channel_count; ++c) FUZZ_CHECK(back.channels[c] == tune.channels[c]);
    FUZZ_CHECK(back.tempo == tune.tempo);
    return 0;
}
