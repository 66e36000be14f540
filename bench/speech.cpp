// Cost of the speech synthesizer per synthesizer frame (128 samples at 44,100 Hz): the frame's
// coefficient work plus the per-sample resonator path. Real time allows about 2.9 ms per frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "synth/speech/speech.h"

namespace {

void speech_frame_and_render(benchmark::State& bench) {
    SpeechSynth speech{};
    speech_set_rate(&speech, 44100);
    speech_init(&speech);
    speech.texts[0] = "3h eh l ow  w er l d 2s aa ng th iy";
    speech_controller(&speech, 4, 0);
    float buffer[2 * 128];
    float phase = 0.0f;
    for (auto _ : bench) {
        for (int i = 0; i < 128; ++i) {
            buffer[2 * i] = phase - 0.5f;
            phase += 110.0f / 44100.0f;
            if (phase >= 1.0f) phase -= 1.0f;
        }
        speech_frame(&speech);
        speech_render(&speech, buffer, 128);
        benchmark::DoNotOptimize(buffer);
    }
    bench.SetItemsProcessed(bench.iterations() * 128);
    bench.counters["share_of_real_time"] = benchmark::Counter(
        static_cast<double>(bench.iterations()) * 128.0 / 44100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(speech_frame_and_render);

}  // namespace

BENCHMARK_MAIN();
