// Music playback figures: one fill cycle of the audio output (about 21 ms of audio through the tune
// player, the synthesizer and the 16-bit conversion) and the offline render's real-time factor.
// Both play the built-in tune; the cycle benchmark restarts it before it runs out.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/audio_output.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "platform/platform.h"
#include "platform/virtual_clock.h"
#include "platform/virtual_sound.h"

namespace {

constexpr int fps = 48;  // 3,675 bytes per frame: 20.8 ms of audio per fill cycle

void BM_FillCycle(benchmark::State& state) {
    platform::enable_virtual_clock(fps);
    platform::enable_virtual_sound_device(nullptr);
    tune_player_set_time_unit(tune_player, 1000);
    tune_player_open(tune_player, builtin_tune, builtin_tune_size, 44100);
    static AudioOutput output;
    audio_output_start(output, tune_player_fill, &tune_player, nullptr, AudioThreading::caller);
    tune_player_play_from(tune_player, 0);
    int frames = 0;
    for (auto _ : state) {
        platform::advance_virtual_clock();
        audio_output_fill_cycle(output);
        if (++frames == 10 * fps) {  // the built-in tune plays for about 12 s
            state.PauseTiming();
            tune_player_play_from(tune_player, 0);
            frames = 0;
            state.ResumeTiming();
        }
    }
    state.counters["audio_ms_per_cycle"] = 1000.0 / fps;
    state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    audio_output_close(output);
    tune_player_close(tune_player);
    platform::set_platform_backend(nullptr);
}
BENCHMARK(BM_FillCycle)->Unit(benchmark::kMicrosecond);

// What --render-audio does, without the file: render, convert, in ring-sized chunks.
void BM_OfflineRender(benchmark::State& state) {
    const uint32_t samples = static_cast<uint32_t>(state.range(0));
    std::vector<float> mix(2 * audio_ring_samples);
    std::vector<int16_t> pcm(2 * audio_ring_samples);
    tune_player_set_time_unit(tune_player, 1000);
    tune_player_open(tune_player, builtin_tune, builtin_tune_size, 44100);
    for (auto _ : state) {
        tune_player_play_from(tune_player, 0);
        for (uint32_t done = 0; done < samples;) {
            const uint32_t n = samples - done < audio_ring_samples ? samples - done : audio_ring_samples;
            tune_player_render(tune_player, mix.data(), n);
            audio_convert(mix.data(), pcm.data(), 2 * n);
            done += n;
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    const double audio_seconds = samples / 44100.0;
    state.counters["real_time_factor"] =
        benchmark::Counter(audio_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    tune_player_close(tune_player);
}
// The tune's busy first 12 s, and the production's whole 241.92 s as --render-audio renders it.
BENCHMARK(BM_OfflineRender)->Arg(12 * 44100)->Arg(126 * 84672)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
