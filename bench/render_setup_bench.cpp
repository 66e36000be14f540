// The start of an offline render of a long song: its bar timing set up and its first 5 s rendered,
// at two sizes. Linear set-up keeps the two close; a set-up that grew with the square of the bars
// took minutes at 40,000.
#include <benchmark/benchmark.h>

#include <string>

#include "song/song_text.h"
#include "song/tune_image.h"
#include "studio/offline_render.h"
#include "studio/player.h"

namespace {

StudioVersion long_song(int bars) {
    const std::string text = std::string("ticks_per_beat 144\ntempo 125\nrows_per_beat 4\npatches ") +
                             DRIFTWANE_EXAMPLES_DIR + "/patches\nchannel 10 program=kick\npattern beat channel 10\n"
                             "0 C2:127/2\n8 C2:100/2\nbar 0-" + std::to_string(bars - 1) + ": beat\nend " +
                             std::to_string(bars) + "\n";
    StudioVersion v;
    std::string error;
    if (!compile_song_text(text, DRIFTWANE_EXAMPLES_DIR "/long.song", v.tune, error) ||
        !encode_tune_image(v.tune, v.image, error))
        std::abort();
    return v;
}

void BM_FirstFiveSecondsOfALongSong(benchmark::State& state) {
    StudioVersion v = long_song(static_cast<int>(state.range(0)));
    std::vector<int16_t> pcm;
    std::string error;
    for (auto _ : state) {
        studio_time_version(v, 0);
        render_image(v.image, 0, 5 * 44100, pcm, error);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["bars"] = static_cast<double>(v.bar_samples.size() - 1);
}
BENCHMARK(BM_FirstFiveSecondsOfALongSong)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_BarTimingOfALongSong(benchmark::State& state) {
    StudioVersion v = long_song(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        studio_time_version(v, 0);
        benchmark::DoNotOptimize(v.bar_samples.data());
    }
}
BENCHMARK(BM_BarTimingOfALongSong)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
