// The instrument plugin in the test host: CPU per block at 48,000 Hz for a 16-voice chord (the
// soundtrack's pad, eight voices on each of channels 1 and 2) at several block sizes, with the
// real-time factor (1 / x_realtime is the share of one core it takes); and the time a bank takes to
// load (the worker's compile, and the whole round from the file property to the bank playing).
//   LV2_PATH=build/lv2:/usr/lib/lv2 build/bench/bench_lv2_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/lv2/lv2_host.h"
#include "song/bank.h"

namespace {

constexpr double rate = 48000;
const std::string soundtrack = std::string(DRIFTWANE_SOURCE_DIR) + "/assets/tune/driftwane.song";

void chord_block(benchmark::State& state) {
    const uint32_t block = static_cast<uint32_t>(state.range(0));
    HostWorld world;
    HostInstance host(world, rate);
    if (!host.ok()) {
        state.SkipWithError("the plugin is not on LV2_PATH");
        return;
    }
    Bank bank;
    std::string error;
    compile_bank(soundtrack, bank, error);
    const int pad = static_cast<int>(std::find(bank.names.begin(), bank.names.end(), "pad") - bank.names.begin());
    std::vector<HostEvent> chord;
    for (int channel = 0; channel < 2; ++channel) {
        chord.push_back({0, program_change(channel, pad), {}, false});
        for (const int key : {45, 52, 57, 60, 64, 67, 69, 72}) chord.push_back({0, note_on(channel, key + channel * 12, 90), {}, false});
    }
    host.run(block, chord);
    for (int i = 0; i < 200; ++i) host.run(block);  // past the attack
    for (auto _ : state) {
        host.run(block);
        benchmark::DoNotOptimize(host.left()[0]);
    }
    state.counters["block_ms"] = benchmark::Counter(block / rate * 1000.0);
    // Seconds of sound per second of work: 1 / x_realtime is the share of one core the chord takes.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(chord_block)->Arg(64)->Arg(256)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

void bank_compile(benchmark::State& state) {
    for (auto _ : state) {
        Bank bank;
        std::string error;
        if (!compile_bank(soundtrack, bank, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bank.patches.data());
    }
}
BENCHMARK(bank_compile)->Unit(benchmark::kMillisecond);

void bank_load_through_the_host(benchmark::State& state) {
    HostWorld world;
    HostInstance host(world, rate);
    if (!host.ok()) {
        state.SkipWithError("the plugin is not on LV2_PATH");
        return;
    }
    for (auto _ : state) {
        host.run(256, {HostEvent{0, {}, soundtrack, false}});
        host.run_worker();
        host.deliver_responses();
        host.run(256);
    }
}
BENCHMARK(bank_load_through_the_host)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
