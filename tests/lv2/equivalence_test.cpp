// The plugin sounds exactly like the production: events rendered through it at any block size equal
// the tune player's render of the same events, float for float.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "audio/audio_output.h"
#include "audio/wav_file.h"
#include "music/builtin_tune.h"
#include "tests/lv2/test_support.h"
#include "tests/lv2/tune_events.h"
#include "song/midi_file.h"
#include "song/song_text.h"
#include "song/text_lines.h"
#include "tools/tune/tune_commands.h"
#include "song/tune_image.h"
#include "song/tune_timing.h"

namespace {

// The block size comes from a function and not a number, so that one case can change it from call
// to call.
struct BlockCase {
    const char* name;
    std::function<uint32_t()> next;
};

TEST(Lv2Equivalence, DemoSongAtEveryBlockSizeEqualsTheTuneRender) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(build_song_file(demo_song, image, error)) << error;
    TuneData tune;
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), tune, error)) << error;
    const std::vector<TimedMessage> messages = tune_messages(tune, 44100);
    ASSERT_GT(messages.size(), 100u);
    // Two seconds, 88,200 samples, follow the last event so that the comparison also covers what
    // still sounds after it.
    const uint64_t samples = messages.back().sample + 2 * 44100;
    const std::vector<float> reference = render_player(image, samples);
    // The render is interleaved stereo, two floats per sample, so a difference reported at value
    // 101 lies in the right channel of sample 50.
    ASSERT_EQ(reference.size(), 2 * samples);

    // driftwane-tune render writes the same render converted to 16 bits.
    const std::string dir = scratch("equivalence");
    const std::string image_path = dir + "/demo.bin", wav_path = dir + "/demo.wav";
    ASSERT_TRUE(write_file_atomically(image_path, image.data(), image.size(), error)) << error;
    std::string out, err;
    char seconds[32];
    // Six decimals keep the duration within half a microsecond, about 0.02 of a sample at 44,100
    // Hz.
    std::snprintf(seconds, sizeof seconds, "%.6f", samples / 44100.0);
    ASSERT_EQ(run_tune_command({"render", image_path, "-o", wav_path, "--seconds", seconds}, out, err), 0) << err;
    WavData wav;
    ASSERT_TRUE(read_wav_file(wav_path.c_str(), wav));

    // The fixed seed makes the random case repeat its block sizes from run to run.
    std::mt19937 random(16);
    std::uniform_int_distribution<uint32_t> any_size(1, HostInstance::max_block);
    // Counts the calls of the random case. Every seventh call takes an extreme: calls 7 and 21
    // give 1, calls 14 and 28 give the largest block. The lambda captures this counter and the
    // generator by reference, so both must outlive the cases.
    uint32_t turn = 0;
    const BlockCase cases[] = {
        {"1", [] { return 1u; }},
        {"64", [] { return 64u; }},
        {"1000", [] { return 1000u; }},
        // Sizes from 1 to 8,192 varying at every call, the extremes among them.
        {"random", [&] { return ++turn % 7 == 0 ? (turn % 2 ? 1u : HostInstance::max_block) : any_size(random); }},
    };
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr) << "the bundle is not on LV2_PATH";
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(std::string("block size ") + c.name);
        // Each case gets a new instance, so no voice or effect state carries over from the block
        // size before.
        HostInstance host(world, 44100);
        ASSERT_TRUE(host.ok());
        load_bank(host, demo_song);
        const std::vector<float> rendered = render_plugin(host, messages, samples, c.next);
        const Difference d = compare(rendered, reference);
        EXPECT_EQ(d.differing, 0u) << "largest difference " << d.largest << ", first at value " << d.first;
        std::printf("block size %s: %llu samples, %llu values differ, largest difference %g\n", c.name,
                    static_cast<unsigned long long>(samples), static_cast<unsigned long long>(d.differing), d.largest);

        std::vector<int16_t> converted(rendered.size());
        // The plugin's floats go through the 16-bit conversion here and are then compared with the
        // WAV as whole vectors, so a different length fails as well as a different value.
        audio_convert(rendered.data(), converted.data(), static_cast<uint32_t>(rendered.size()));
        EXPECT_TRUE(converted == wav.values) << "the 16-bit values differ from driftwane-tune render's WAV";
    }
}

// The shipped soundtrack, exported as a MIDI file by driftwane-tune and played by this host through
// the plugin's built-in bank, against what the production itself plays.
TEST(Lv2Equivalence, ShippedSoundtrackFromItsMidiExportIsTheProductionsSoundtrack) {
    const std::string dir = scratch("soundtrack");
    // No bank is loaded in this test: the plugin plays the bank it starts with, and the reference
    // is rendered from this built-in image.
    const std::vector<uint8_t> image(builtin_tune, builtin_tune + builtin_tune_size);
    std::string error;
    std::vector<uint8_t> midi;
    ASSERT_TRUE(export_shipped_soundtrack(dir, midi, error)) << error;
    const std::vector<TimedMessage> messages = midi_file_messages(midi, 44100);
    ASSERT_GT(messages.size(), 1000u);

    TuneData tune;
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), tune, error)) << error;
    const uint64_t last = tune_event_samples(tune, 44100).back().sample;
    // If the MIDI timing placed the last event on another sample, the float comparison below would
    // fail for that reason alone, so the test stops here first.
    ASSERT_EQ(messages.back().sample, last) << "the host places the last event where the player does";
#ifdef DRIFTWANE_SANITIZED
    // This build compares only the first 20 seconds, 882,000 samples; the other one runs to two
    // seconds past the last event.
    const uint64_t samples = 20 * 44100;  // the sanitizer build renders some fifty times slower
#else
    const uint64_t samples = last + 2 * 44100;
#endif
    const std::vector<float> production = render_player(image, samples);
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    HostInstance host(world, 44100);
    ASSERT_TRUE(host.ok());
    // A constant block size is enough here, since the test above varies it.
    const std::vector<float> played = render_plugin(host, messages, samples, [] { return 512u; });
    const Difference d = compare(played, production);
    std::printf("shipped soundtrack from MIDI: %llu samples (%.2f s), %llu values differ, largest difference %g\n",
                static_cast<unsigned long long>(samples), samples / 44100.0,
                static_cast<unsigned long long>(d.differing), d.largest);
    EXPECT_EQ(d.differing, 0u) << "largest difference " << d.largest << ", first at value " << d.first;
}

}  // namespace
