// Writes the first SECONDS of the built-in tune as the native player renders it, interleaved stereo
// 32-bit floats, for the browser test to compare the page's renderAudio with.
//   web_float_reference OUT.raw SECONDS
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/audio_output.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_float_reference OUT.raw SECONDS\n");
        return 2;
    }
    const uint32_t samples = static_cast<uint32_t>(std::atof(argv[2]) * 44100.0 + 0.5);
    static TunePlayer player;
    tune_player_set_time_unit(player, 1000);
    if (!tune_player_open(player, builtin_tune, builtin_tune_size, 44100)) return 1;
    tune_player_play_from(player, 0);
    std::vector<float> out(2 * static_cast<size_t>(samples));
    for (uint32_t done = 0; done < samples;) {
        const uint32_t n = samples - done < audio_ring_samples ? samples - done : audio_ring_samples;
        tune_player_render(player, out.data() + 2 * static_cast<size_t>(done), n);
        done += n;
    }
    tune_player_close(player);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(out.data(), sizeof(float), out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "web_float_reference: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
