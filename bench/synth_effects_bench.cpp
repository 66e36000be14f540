// Cost of the synthesizer's effect blocks per frame of 128 samples at 44,100 Hz (items are samples).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "synth/channel_strip.h"
#include "synth/global_effects.h"
#include "synth/mod_delay.h"
#include "synth/oscillator.h"
#include "synth/voice_lanes.h"

namespace {

// Sample frames per call. Stereo buffers hold 2 * n floats, yet the items counted stay n per
// iteration.
constexpr uint32_t n = 128;

// Computes the constants for 44,100 Hz that the blocks' parameter setters take.
RateConstants rates() {
    RateConstants r{};
    compute_rate_constants(r, 44100);
    return r;
}

// Repeatable noise from a linear congruential generator that wraps at 32 bits. The top 24 bits are
// scaled to -0.5 up to just below 0.5. The first step gives seed 1,015,568,748, whose top bits are
// 3,967,065, so the first sample is about -0.264. The fixed seed gives every run the same input.
std::vector<float> signal(uint32_t count) {
    std::vector<float> x(count);
    uint32_t seed = 1;
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

// The argument goes in as the first parameter, the filter mode. Input and output are separate
// buffers, so every iteration filters the same noise while the filter's own state carries on.
void voice_filter(benchmark::State& state) {
    VoiceFilter f{};
    voice_filter_reset(f);
    const float p[3] = {static_cast<float>(state.range(0)), 90, 80};
    voice_filter_set_parameters(f, p, rates());
    const std::vector<float> in = signal(n);
    std::vector<float> out(n);
    for (auto _ : state) {
        voice_filter_process(f, in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(voice_filter)->Arg(1)->Arg(5)->Arg(6);

// 32 voices side by side, as the voice chain runs them, one call per frame of 122 samples: argument 0 a
// state-variable low-pass into a ladder low-pass in series, 1 the state-variable filters alone, 2 the
// ladders alone. Items are voice-samples.
void voice_filter_lanes(benchmark::State& state) {
    constexpr uint32_t voices = 32, frame = 122;
    // Sized up front and never grown, because the jobs below store pointers to the filters and
    // into the buffers.
    std::vector<VoiceFilter> first(voices), second(voices);
    std::vector<std::vector<float>> buffers(voices);
    std::vector<FilterLaneJob> first_jobs, second_jobs;
    const RateConstants r = rates();
    for (uint32_t v = 0; v < voices; ++v) {
        // Cutoffs rise by one from voice to voice (70 to 101 and 90 to 121), so neighbouring lanes
        // work with different coefficients.
        const float svf[3] = {1, static_cast<float>(70 + v), 60}, ladder[3] = {6, static_cast<float>(90 + v), 40};
        voice_filter_reset(first[v]);
        voice_filter_reset(second[v]);
        voice_filter_set_parameters(first[v], svf, r);
        voice_filter_set_parameters(second[v], ladder, r);
        buffers[v] = signal(frame);
        // Both jobs of a voice read and write the same buffer, so the second filter works on the
        // first one's output. That puts the two in series and makes the order of the passes
        // matter.
        first_jobs.push_back({&first[v], buffers[v].data(), buffers[v].data()});
        second_jobs.push_back({&second[v], buffers[v].data(), buffers[v].data()});
    }
    // A count of 0 switches a pass off: argument 0 gives 32 and 32 jobs, argument 1 gives 32 and
    // 0, argument 2 gives 0 and 32. The first entry of passes is empty in every case.
    const uint32_t first_count = state.range(0) == 2 ? 0 : voices, second_count = state.range(0) == 1 ? 0 : voices;
    const FilterLanePass passes[3] = {{nullptr, 0}, {first_jobs.data(), first_count}, {second_jobs.data(), second_count}};
    for (auto _ : state) {
        voice_lanes().filter_passes(passes, 3, frame);
        benchmark::DoNotOptimize(buffers[0].data());
    }
    // 32 x 122 = 3,904 items per iteration for each argument, so an item of argument 0 pays for
    // two filters and an item of the others for one.
    state.SetItemsProcessed(state.iterations() * voices * frame);
}
BENCHMARK(voice_filter_lanes)->DenseRange(0, 2);

// One oscillator over a frame of 122 samples, added into the buffer: argument the mode (1 triangle/saw,
// 2 pulse, 3 sine). Items are samples.
void oscillator(benchmark::State& state) {
    constexpr uint32_t frame = 122;
    const RateConstants r = rates();
    Oscillator osc{};
    oscillator_reset(osc, oscillator_seeds[0]);
    // The note is set after the reset and before the increment is updated from the oscillator's
    // state.
    osc.note = 48;
    const float p[6] = {static_cast<float>(state.range(0)), 0, 64, 70, 50, 90};
    oscillator_set_parameters(osc, p, r);
    oscillator_update_increment(osc, r);
    std::vector<float> buffer(frame);
    for (auto _ : state) {
        oscillator_render(osc, buffer.data(), frame, nullptr, nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * frame);
}
BENCHMARK(oscillator)->DenseRange(1, 3);

// Modes 1 to 4 with the same three settings, so the results differ by mode alone.
void distortion(benchmark::State& state) {
    Distortion d{};
    distortion_reset(d);
    const float p[4] = {static_cast<float>(state.range(0)), 60, 100, 70};
    distortion_set_parameters(d, p, rates());
    const std::vector<float> in = signal(n);
    std::vector<float> buffer(n);
    for (auto _ : state) {
        // The block works in place; without a fresh copy each iteration would distort its own
        // previous output. The sizes match, so the assignment copies 128 floats without
        // allocating, and that copy is part of the measured time.
        buffer = in;
        distortion_process(d, buffer.data(), n);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(distortion)->DenseRange(1, 4);

// Runs a stereo frame in place, refilled from the same noise each time. The first parameter is the
// mode, 1 or 2; the two level arrays take one value per sample and side.
void compressor(benchmark::State& state) {
    auto c = std::make_unique<Compressor>();
    compressor_reset(*c);
    const float p[9] = {static_cast<float>(state.range(0)), 1, 1, 127, 100, 64, 10, 40, 64};
    compressor_set_parameters(*c, p);
    const std::vector<float> in = signal(2 * n);
    std::vector<float> buffer(2 * n);
    float level_left[n], level_right[n];
    for (auto _ : state) {
        buffer = in;
        compressor_process(*c, buffer.data(), n, level_left, level_right);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(compressor)->Arg(1)->Arg(2);

void channel_strip(benchmark::State& state) {
    auto channel = std::make_unique<ChannelState>();
    std::vector<float> left(2048), right(2048);
    // The delay lines are owned here and only attached to the channel, so they must outlive its
    // use. They are attached before the reset; 2047 is the last index of each 2048-float line.
    mod_delay_attach(channel->chorus, left.data(), right.data(), 2047);
    channel_strip_reset(*channel);
    const float p[29] = {100, 0, 0, 20, 0, 60, 40, 0, 60, 1, 50, 100, 64, 90, 70, 10, 12,
                         80, 40, 90, 2, 1, 1, 10, 100, 64, 10, 40, 64};
    channel_strip_set_parameters(*channel, p, rates());
    const std::vector<float> in = signal(2 * n);
    // Main mix and both aux buses are stereo and hold 2 * n floats; the reverb and delay sends are
    // mono with n. ChannelBuses carries only pointers, so these vectors must stay alive and keep
    // their size during the loop.
    std::vector<float> buffer(2 * n), main_mix(2 * n), reverb(n), delay(n), aux_a(2 * n), aux_b(2 * n);
    const ChannelBuses buses{main_mix.data(), reverb.data(), delay.data(), aux_a.data(), aux_b.data()};
    float level_left[n], level_right[n];
    for (auto _ : state) {
        buffer = in;
        channel_strip_process(*channel, rates(), buffer.data(), buses, level_left, level_right, n);
        benchmark::DoNotOptimize(main_mix.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(channel_strip);

// A channel's chorus over one frame: the modulated delay's interpolated reads and line writes.
void chorus(benchmark::State& state) {
    ModDelay chorus{};
    std::vector<float> left(2048), right(2048);
    mod_delay_attach(chorus, left.data(), right.data(), 2047);
    mod_delay_reset(chorus);
    // The same seven values that the busy scene's patches use for their chorus settings.
    const float p[7] = {90, 70, 40, 50, 60, 30, 90};
    mod_delay_set_parameters(chorus, p, rates());
    std::vector<float> pairs = signal(2 * n);
    for (auto _ : state) {
        mod_delay_process_stereo(chorus, pairs.data(), n);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(chorus);

// Measures the global effects as one chain, with lines of 32,768 floats attached to the delay
// before the reset.
void master_section(benchmark::State& state) {
    auto fx = std::make_unique<GlobalEffects>();
    std::vector<float> left(32768), right(32768);
    mod_delay_attach(fx->delay, left.data(), right.data(), 32767);
    global_effects_reset(*fx);
    const float g[22] = {69, 52, 0, 60, 79, 87, 31, 30, 0, 127, 0, 0, 127, 2, 1, 1, 127, 115, 32, 5, 127, 67};
    global_effects_set_parameters(*fx, g, rates());
    // One mono noise signal feeds both bus inputs. It is const, so it can serve every iteration
    // unchanged, whereas the stereo mix is processed in place and has to be refilled.
    const std::vector<float> bus = signal(n), in = signal(2 * n);
    std::vector<float> mix(2 * n);
    float level_left[n], level_right[n];
    for (auto _ : state) {
        mix = in;
        global_effects_process(*fx, rates(), bus.data(), bus.data(), mix.data(), level_left, level_right, n);
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(master_section);

}  // namespace

BENCHMARK_MAIN();
