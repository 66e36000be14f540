// What keeps the plugin sound whatever it is given: a synthesizer whose state runs away to infinity
// is silenced, reset and counted before its output passes 1,000; replaced banks are all freed however long the worker's queue stays
// full.
#include "song/patch_text.h"
#include "song/text_lines.h"
#include "song/tune_image.h"
#include "synth/params.h"
#include "tests/lv2/test_support.h"
#include "tests/lv2/tune_events.h"

namespace {

// A tune image whose only patch is the sine fixture through a state-variable low-pass with a
// resonance byte past the texts' range: its damping is negative, so the filter's state grows without
// bound and the output turns infinite within a fraction of a second.
std::string runaway_bank(const std::string& dir) {
    std::string text, error;
    PatchData patch;
    EXPECT_TRUE(read_text_file(sine_bank + "/0-sine.patch", text, error)) << error;
    EXPECT_TRUE(parse_patch_text(text, "0-sine.patch", patch, error)) << error;
    patch.params[vp_filter1_mode] = 1;
    patch.params[vp_filter1_cutoff] = 100;
    patch.params[vp_filter1_resonance] = 255;
    TuneData tune;
    tune.patches = build_patch_block({patch}, {true});
    tune.globals = globals_to_bytes(default_globals());
    tune.program_names = {"runaway"};
    std::vector<uint8_t> image;
    EXPECT_TRUE(encode_tune_image(tune, image, error)) << error;
    const std::string path = dir + "/runaway.bin";
    EXPECT_TRUE(write_file_atomically(path, image.data(), image.size(), error)) << error;
    return path;
}

TEST(Lv2Guard, ARunawayStateIsSilencedResetAndCounted) {
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    HostInstance host(world, 48000);
    ASSERT_TRUE(host.ok());
    load_bank(host, runaway_bank(scratch("guard")));
    uint32_t non_finite = 0, blocks = 0;
    float largest = 0;
    for (int note = 0; note < 3; ++note) {
        host.run(256, {{0, note_on(0, 69, 127), {}, false}});
        for (int block = 0; block < 200; ++block, ++blocks) {
            host.run(256);
            for (uint32_t i = 0; i < 256; ++i) {
                for (const float v : {host.left()[i], host.right()[i]}) {
                    non_finite += !std::isfinite(v);
                    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
                }
            }
            host.run_worker();
            host.deliver_responses();
        }
        host.run(256, {{0, note_off(0, 69), {}, false}});
    }
    EXPECT_EQ(non_finite, 0u);
    EXPECT_LE(largest, 1000.0f) << "a runaway is caught on its way, past 1,000";
    EXPECT_GE(host.resets(), 3.0f) << "each note runs away once at least";
    EXPECT_NE(host.log_text().find("went non-finite and it was reset"), std::string::npos) << host.log_text();
    std::printf("runaway filter, %u blocks: %.0f resets, largest finite value %g\n", blocks, host.resets(), largest);

    // The sine bank afterwards plays as in a fresh instance: nothing of the runaway is left.
    load_bank(host, sine_bank);
    HostInstance fresh(world, 48000);
    load_bank(fresh, sine_bank);
    const std::vector<Played> note = {{0, note_on(0, 69, 100)}};
    EXPECT_EQ(compare(play(host, note, 0.5, 48000), play(fresh, note, 0.5, 48000)).differing, 0u);
}

// Six banks replace one another while the worker's queue refuses every request to free one: all six
// are handed to the worker once it takes requests again, none is dropped on the way.
TEST(Lv2Guard, EveryReplacedBankIsFreedAfterAFullQueue) {
    HostWorld world;
    HostInstance host(world, 44100);
    ASSERT_TRUE(host.ok());
    host.refuse_frees = true;
    for (int load = 0; load < 6; ++load) {
        host.run(16, {HostEvent{0, {}, load % 2 ? sine_bank : demo_song, false}});
        host.run_worker();
        host.deliver_responses();
    }
    EXPECT_EQ(host.frees_scheduled(), 0u);
    host.refuse_frees = false;
    host.run(16);
    host.run_worker();
    EXPECT_EQ(host.frees_scheduled(), 6u) << "the built-in bank and the five loaded before the last";
    EXPECT_EQ(host.log_errors(), 0u) << host.log_text();
}

}  // namespace
