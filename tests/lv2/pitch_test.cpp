// The synthesizer runs at the host's rate: a written A4 sounds at 440 Hz at every rate from 22,050
// to 96,000 Hz, rates outside refuse to instantiate, and the reported latency is the main
// compressor's delay.
#include <cmath>
#include <fstream>
#include <random>

#include "tests/lv2/test_support.h"
#include "synth/params.h"
#include "song/bank.h"
#include "song/patch_text.h"

namespace {

// The frequency of the left side from its rising zero crossings (interpolated), skipping the start.
double measure_frequency(const std::vector<float>& out, double rate, double skip_seconds) {
    double first = -1, last = -1;
    long crossings = 0;
    // The output is interleaved, with the left side at 2 * i; the + 1 keeps sample i - 1 in range
    // when nothing is skipped.
    for (size_t i = static_cast<size_t>(skip_seconds * rate) + 1; 2 * i < out.size(); ++i) {
        const float a = out[2 * (i - 1)], b = out[2 * i];
        // Below zero, then at or above it: a sample of exactly 0 on the way up counts once, with
        // the pair that ends on it.
        if (a < 0 && b >= 0) {
            // Where the straight line from a to b meets zero: a = -0.25 and b = 0.75 put it 0.25
            // of a sample after i - 1.
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // n crossings span n - 1 periods: 441 of them over 48,000 samples at 48,000 Hz make 440 Hz.
    // With fewer than two there is no period, and the 0.0 fails the callers' check.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

TEST(Lv2Pitch, WrittenA4Sounds440HzAtEveryRate) {
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    std::mt19937 random(3);
    for (const double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0}) {
        SCOPED_TRACE(rate);
        HostInstance host(world, rate);
        ASSERT_TRUE(host.ok());
        load_bank(host, sine_bank);
        // From 1 to 4096 frames, within the host's max_block; the fixed seed gives the same sizes
        // in each run.
        const uint32_t block = 1 + random() % 4096;
        const std::vector<float> out = play(host, {{0, note_on(0, 69, 100)}}, 2.0, rate, block);
        const double f = measure_frequency(out, rate, 0.25);
        std::printf("rate %.0f Hz, blocks of %u: A4 at %.4f Hz\n", rate, block, f);
        EXPECT_NEAR(f, 440.0, 0.5);
    }
}

// The starter library's sine-like patch (the first with only oscillator 1 on, in sine mode, and no
// route to a transpose or detune), through its preset.
TEST(Lv2Pitch, StarterSinePresetSoundsA4At440HzAt48kHz) {
    // Stays empty when the folder is absent, its bank does not build or no patch fits; each of
    // these skips the test.
    std::string name;
    const std::filesystem::path starter = source_dir + "/assets/patches";
    if (std::filesystem::is_directory(starter)) {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(starter))
            if (entry.path().extension() == ".patch") files.push_back(entry.path().string());
        Bank bank;
        std::string error;
        if (!files.empty() && bank_from_patch_files(files, std::vector<uint8_t>(22, 0), bank, error))
            for (uint32_t p = 0; p < bank.names.size() && name.empty(); ++p) {
                PatchData patch;
                if (bank.names[p].empty() || !patch_from_block(bank.patches.data(), bank.patches.size(), p, patch))
                    continue;
                constexpr uint8_t off = 0, sine = 3;
                bool steady = patch.params[vp_osc1_mode] == sine && patch.params[vp_osc2_mode] == off &&
                              patch.params[vp_osc3_mode] == off;
                // The parameters of oscillators 2 and 3 lie one and two strides after those of
                // oscillator 1, so seven destinations are checked.
                const int32_t pitches[] = {vp_transpose, vp_osc1_transpose, vp_osc1_detune,
                                           vp_osc1_transpose + osc_param_stride, vp_osc1_detune + osc_param_stride,
                                           vp_osc1_transpose + 2 * osc_param_stride, vp_osc1_detune + 2 * osc_param_stride};
                for (const PatchRoute& route : patch.routes)  // no route moving the pitch (a kick's sweep)
                    for (const int32_t pitch : pitches) steady = steady && route.destination != pitch;
                if (steady) name = bank.names[p];
            }
    }
    if (name.empty()) GTEST_SKIP() << "the starter library has no patch of one sine oscillator";
    HostWorld world;
    LilvNode* uri = world.uri(("urn:quillmoth:driftwane:preset:starter:" + name).c_str());
    lilv_world_load_resource(world.world, uri);
    LilvState* state = lilv_state_new_from_world(world.world, &world.urids.map_feature, uri);
    lilv_node_free(uri);
    ASSERT_NE(state, nullptr) << name;
    HostInstance host(world, 48000);
    host.restore(state);
    lilv_state_free(state);
    // A fresh activation resets what depends on the instance's past, and the note starts from
    // there.
    host.deactivate();
    host.activate();
    const std::vector<float> out = play(host, {{0, note_on(0, 69, 100)}}, 2.0, 48000, 333);
    const double f = measure_frequency(out, 48000, 0.25);
    std::printf("starter patch %s at 48,000 Hz: A4 at %.4f Hz\n", name.c_str(), f);
    EXPECT_NEAR(f, 440.0, 0.5);
}

TEST(Lv2Pitch, RatesOutsideTheSupportedRangeAreRefused) {
    HostWorld world;
    // 22,049 and 96,001 lie one outside the limits. NaN fails every ordered comparison, so a test
    // for too low or too high alone would let it pass.
    for (const double rate : {8000.0, 22049.0, 96001.0, 192000.0, std::nan("")}) {
        HostInstance host(world, rate);
        EXPECT_FALSE(host.ok()) << rate;
        // The message is logged during instantiation and kept by HostInstance, so it can be read
        // though there is no plugin instance.
        EXPECT_NE(host.log_text().find("is not supported (22,050 to 96,000 Hz)"), std::string::npos) << host.log_text();
    }
}

// First sample whose level reaches a tenth of the output's peak.
size_t onset(const std::vector<float>& out) {
    // Taken from each render's own peak, so that a compressor changing the overall level does not
    // by itself shift the onset.
    const double threshold = 0.1 * peak(out);
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) >= threshold) return i / 2;
    return out.size();
}

TEST(Lv2Pitch, ReportedLatencyIsTheDelayOfTheMainCompressor) {
    // The same sine with the main compressor on (lookahead 10: 441 samples at 44.1 per step) and off.
    const std::string dir = scratch("latency");
    std::filesystem::copy(sine_bank + "/0-sine.patch", dir + "/0-sine.patch");
    // The temporary stream closes at the end of the statement, so the file is whole before
    // load_bank reads the directory.
    std::ofstream(dir + "/main.globals") << "compressor.mode = peak\ncompressor.lookahead = 10\ncompressor.threshold = 127\n";
    HostWorld world;
    for (const double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        HostInstance plain(world, rate), delayed(world, rate);
        ASSERT_TRUE(plain.ok() && delayed.ok());
        load_bank(plain, sine_bank);
        load_bank(delayed, dir);
        // The same note at the same frame in both: the start offset and the patch's own attack are
        // in both onsets and cancel in the difference.
        const std::vector<Played> note = {{1000, note_on(0, 69, 100)}};
        const size_t plain_onset = onset(play(plain, note, 0.5, rate));
        const size_t delayed_onset = onset(play(delayed, note, 0.5, rate));
        EXPECT_EQ(plain.latency(), 0.0f);
        // Without this, two equal onsets and a reported 0 would pass the comparison below.
        EXPECT_GT(delayed.latency(), 0.0f);
        EXPECT_EQ(static_cast<double>(delayed_onset - plain_onset), delayed.latency());
        std::printf("rate %.0f Hz: latency reported %.0f, measured %zu samples\n", rate, delayed.latency(),
                    delayed_onset - plain_onset);
    }
}

}  // namespace
