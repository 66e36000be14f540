// libFuzzer targets for every reader of outside input: tune images, song and patch texts, MIDI
// files. This one: a tune image through the tools' reader and dump, and the player's open, render
// and seek. The two readers must agree on what is an image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "music/tune_player.h"
#include "song/tune_dump.h"
#include "song/tune_image.h"
#include "song/tune_timing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<TunePlayer> player = [] {
        auto p = std::make_unique<TunePlayer>();
        tune_player_set_time_unit(*p, 1000);
        return p;
    }();
    static float buffer[2 * 512];

    // The player reads the image in place: give it a copy of exactly `size` bytes.
    const std::vector<uint8_t> image(data, data + size);
    TuneData tune;
    std::string error;
    const bool decoded = decode_tune_image(image.data(), image.size(), tune, error);
    if (decoded) {
        dump_tune(tune, image.size());
        dump_tune_events(tune);
        tune_event_samples(tune, 44100);
    }
    if (size > 0xFFFFFFFFu || !tune_player_open(*player, image.data(), static_cast<uint32_t>(size), 44100)) return 0;
    FUZZ_CHECK(decoded);
    tune_player_play_from(*player, 0);
    tune_player_render(*player, buffer, 512);
    // A seek somewhere in the first ten minutes, chosen by the image's last bytes.
    const uint32_t seek_ms = size >= 4 ? (data[size - 1] | data[size - 2] << 8 | data[size - 3] << 16) % 600000 : 0;
    tune_player_play_from(*player, seek_ms);
    tune_player_render(*player, buffer, 512);
    tune_player_stop(*player);
    tune_player_close(*player);
    return 0;
}
