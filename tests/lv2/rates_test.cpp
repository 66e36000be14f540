// Every rate the plugin takes: the shipped soundtrack from its MIDI export and every starter patch
// stay finite and below 4.0 in magnitude. The soundtrack's level per 2 s window against 44,100 Hz is
// printed, not held: the chorus, echo and reverb lines count in samples (docs/plugin.md).
#include <cmath>
#include <cstdio>

#include "music/builtin_tune.h"
#include "song/text_lines.h"
#include "song/tune_image.h"
#include "song/tune_timing.h"
#include "tests/lv2/test_support.h"
#include "tests/lv2/tune_events.h"
#include "tools/tune/tune_commands.h"

namespace {

constexpr double rates[] = {22050, 24000, 32000, 44100, 48000, 88200, 96000};

struct Finite {
    uint64_t bad = 0;       // NaN or infinite values
    double largest = 0.0;   // the largest finite magnitude
    uint64_t first_bad = 0; // the sample of the first non-finite value
};
Finite check_finite(const std::vector<float>& out) {
    Finite f;
    for (size_t i = 0; i < out.size(); ++i) {
        if (!std::isfinite(out[i])) {
            if (f.bad++ == 0) f.first_bad = i / 2;
        } else {
            f.largest = std::max(f.largest, static_cast<double>(std::fabs(out[i])));
        }
    }
    return f;
}

// The level in dB of each whole 2 s window (both sides), -inf for silence.
std::vector<double> window_levels(const std::vector<float>& out, double rate) {
    const size_t window = static_cast<size_t>(2.0 * rate);
    std::vector<double> levels;
    for (size_t start = 0; 2 * (start + window) <= out.size(); start += window) {
        double sum = 0;
        for (size_t i = 2 * start; i < 2 * (start + window); ++i) sum += static_cast<double>(out[i]) * out[i];
        levels.push_back(10.0 * std::log10(sum / (2.0 * window)));
    }
    return levels;
}

std::vector<uint8_t> soundtrack_midi() {
    std::string error;
    std::vector<uint8_t> midi;
    EXPECT_TRUE(export_shipped_soundtrack(scratch("rates"), midi, error)) << error;
    return midi;
}

class Lv2Rates : public ::testing::TestWithParam<double> {};

// The 44,100 Hz render's window levels, made once for every rate's comparison.
const std::vector<double>& reference_levels(HostWorld& world, const std::vector<uint8_t>& midi) {
    static const std::vector<double> levels = [&] {
        HostInstance host(world, 44100);
        const std::vector<TimedMessage> messages = midi_file_messages(midi, 44100);
        const uint64_t samples = messages.back().sample + 2 * 44100;
        return window_levels(render_plugin(host, messages, samples, [] { return 512u; }), 44100);
    }();
    return levels;
}

TEST_P(Lv2Rates, ShippedSoundtrackStaysFinite) {
    const double rate = GetParam();
    const std::vector<uint8_t> midi = soundtrack_midi();
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    const std::vector<double>& reference = reference_levels(world, midi);
    HostInstance host(world, rate);
    ASSERT_TRUE(host.ok());
    const std::vector<TimedMessage> messages = midi_file_messages(midi, static_cast<uint32_t>(rate));
    ASSERT_GT(messages.size(), 1000u);
    const uint64_t samples = messages.back().sample + static_cast<uint64_t>(2 * rate);
    const std::vector<float> out = render_plugin(host, messages, samples, [] { return 512u; });
    const Finite f = check_finite(out);
    EXPECT_EQ(f.bad, 0u) << "first non-finite value at " << f.first_bad / rate << " s";
    EXPECT_LE(f.largest, 4.0);

    const std::vector<double> levels = window_levels(out, rate);
    double lowest = 0, highest = 0;
    int over = 0;
    for (size_t w = 0; w < std::min(levels.size(), reference.size()); ++w) {
        if (!std::isfinite(reference[w]) || reference[w] < -70.0) continue;  // silence, before and after
        const double d = levels[w] - reference[w];
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
        over += std::fabs(d) > 1.0;
    }
    std::printf("%.0f Hz: peak %.3f, %llu non-finite; per 2 s window %+.2f to %+.2f dB against 44,100 Hz, %d over 1 dB\n",
                rate, f.largest, static_cast<unsigned long long>(f.bad), lowest, highest, over);
}

// Each starter patch, notes low to high at full and half velocity on channel 1 through the starter
// library as the bank (picked as one of its files).
TEST_P(Lv2Rates, EveryStarterPatchStaysFinite) {
    const double rate = GetParam();
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    Bank starter;
    std::string error;
    ASSERT_TRUE(compile_bank(source_dir + "/assets/patches/kick.patch", starter, error)) << error;
    for (uint32_t program = 0; program < starter.names.size(); ++program) {
        if (!bank_has_program(starter, program)) continue;
        SCOPED_TRACE(starter.names[program]);
        HostInstance host(world, rate);
        ASSERT_TRUE(host.ok());
        load_bank(host, source_dir + "/assets/patches/kick.patch");
        std::vector<Played> notes = {{0, program_change(0, static_cast<int>(program))}};
        const uint64_t step = static_cast<uint64_t>(0.25 * rate);
        uint64_t at = 16;
        for (int key = 24; key <= 108; key += 12, at += step) {
            notes.push_back({at, note_on(0, key, key % 24 ? 64 : 127)});
            notes.push_back({at + step / 2, note_off(0, key)});
        }
        const std::vector<float> out = play(host, notes, at / rate + 2.0, rate, 512);
        const Finite f = check_finite(out);
        EXPECT_EQ(f.bad, 0u) << "first non-finite value at " << f.first_bad / rate << " s";
        EXPECT_LE(f.largest, 4.0);
        if (f.bad || f.largest > 4.0)
            std::printf("%.0f Hz, %s: %llu non-finite, largest %g\n", rate, starter.names[program].c_str(),
                        static_cast<unsigned long long>(f.bad), f.largest);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRate, Lv2Rates, ::testing::ValuesIn(rates),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
