// The saved state holds the bank itself, its path and the channels' programs: a restored instance
// renders what the saved one renders, after the bank's files are gone. Presets put their patch on
// channel 1. A bank that does not compile leaves the sound as it was.
#include <fstream>

#include "tests/lv2/test_support.h"
#include "tests/lv2/tune_events.h"
#include "song/text_lines.h"

namespace {

// A few notes on channels 1 and 2 over two seconds.
const std::vector<Played> phrase = {
    {0, note_on(0, 45, 110)},    {100, note_on(1, 57, 90)},  {22050, note_off(0, 45)},
    {30000, note_on(0, 52, 100)}, {44100, note_off(1, 57)}, {60000, note_off(0, 52)},
};

TEST(Lv2State, RestoredInstanceRendersTheSameAfterTheBankFilesAreGone) {
    const std::string dir = scratch("state");
    // A copy in the scratch directory, so that the bank's files can be deleted later without
    // touching the sources.
    std::filesystem::copy(source_dir + "/assets/tune/examples", dir + "/song", std::filesystem::copy_options::recursive);
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    HostInstance saved(world, 48000);
    ASSERT_TRUE(saved.ok());
    load_bank(saved, dir + "/song/demo.song");
    // Both programs differ from 0, which the fresh instance at the end plays, so they are part of
    // what the state has to carry.
    saved.run(64, {{0, program_change(0, 2), {}, false}, {10, program_change(1, 1), {}, false}});
    saved.gain_db = -3.0f;
    LilvState* state = saved.save_state(dir + "/session");
    ASSERT_NE(state, nullptr);
    lilv_state_free(state);
    // Gone before the state is read: the bank can now come only from the saved state, not from its
    // path.
    std::filesystem::remove_all(dir + "/song");

    LilvNode* file = lilv_new_file_uri(world.world, nullptr, (dir + "/session/state.ttl").c_str());
    LilvState* loaded = lilv_state_new_from_file(world.world, &world.urids.map_feature, nullptr, (dir + "/session/state.ttl").c_str());
    lilv_node_free(file);
    ASSERT_NE(loaded, nullptr);
    HostInstance restored(world, 48000);
    ASSERT_TRUE(restored.ok());
    restored.restore(loaded);
    lilv_state_free(loaded);
    // The path comes over the notify port, which needs a block to run.
    restored.run(16);
    EXPECT_EQ(restored.reported_bank(), dir + "/song/demo.song") << "the path is kept for the host to show";
    EXPECT_EQ(restored.gain_db, -3.0f);
    EXPECT_EQ(restored.log_errors(), 0u) << restored.log_text();

    // One instance has run 64 frames and the other 16. Reactivating both clears what depends on
    // that past, so the renders can be held to exact equality.
    saved.deactivate();
    saved.activate();
    restored.deactivate();
    restored.activate();
    const std::vector<float> a = play(saved, phrase, 2.0, 48000);
    const std::vector<float> b = play(restored, phrase, 2.0, 48000);
    // Two silent renders would be equal as well.
    EXPECT_GT(peak(a), 0.05);
    const Difference d = compare(a, b);
    EXPECT_EQ(d.differing, 0u) << "largest difference " << d.largest;

    // The state mattered: the built-in bank on program 0 sounds otherwise.
    HostInstance fresh(world, 48000);
    // The gain is matched, so that the difference found comes from the bank and programs and not
    // from the level.
    fresh.gain_db = -3.0f;
    EXPECT_GT(compare(a, play(fresh, phrase, 2.0, 48000)).differing, 0u);
}

TEST(Lv2State, EveryPresetPutsItsPatchOnChannelOne) {
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    LilvNode* preset_class = world.uri("http://lv2plug.in/ns/ext/presets#Preset");
    LilvNodes* presets = lilv_plugin_get_related(world.plugin, preset_class);
    lilv_node_free(preset_class);
    // An empty set would let the loop below pass without checking a preset.
    ASSERT_GT(lilv_nodes_size(presets), 0u);
    size_t checked = 0;
    LILV_FOREACH (nodes, i, presets) {
        // Owned by the collection: not freed here, and valid until lilv_nodes_free after the loop.
        const LilvNode* preset = lilv_nodes_get(presets, i);
        SCOPED_TRACE(lilv_node_as_uri(preset));
        // The preset's own data must be loaded into the world before a state can be made from its
        // URI.
        lilv_world_load_resource(world.world, preset);
        LilvState* state = lilv_state_new_from_world(world.world, &world.urids.map_feature, preset);
        ASSERT_NE(state, nullptr);
        // A new instance for each preset, so that the bank or programs of the one before cannot
        // make it sound.
        HostInstance host(world, 44100);
        host.restore(state);
        lilv_state_free(state);
        EXPECT_EQ(host.log_errors(), 0u) << host.log_text();
        host.deactivate();
        host.activate();
        const std::vector<float> out = play(host, {{0, note_on(0, 60, 110)}, {20000, note_off(0, 60)}}, 1.0, 44100);
        EXPECT_GT(peak(out), 1e-3) << "the preset's patch sounds on channel 1";
        ++checked;
    }
    lilv_nodes_free(presets);

    // The soundtrack's pad preset is the built-in bank with the pad's program selected on channel 1.
    LilvNode* pad = world.uri("urn:quillmoth:driftwane:preset:soundtrack:pad");
    lilv_world_load_resource(world.world, pad);
    LilvState* state = lilv_state_new_from_world(world.world, &world.urids.map_feature, pad);
    lilv_node_free(pad);
    ASSERT_NE(state, nullptr);
    HostInstance from_preset(world, 44100), by_hand(world, 44100);
    from_preset.restore(state);
    lilv_state_free(state);
    from_preset.deactivate();
    from_preset.activate();
    // One frame is enough to carry the program change at frame 0. This instance has then run a
    // block and from_preset has not, so both are reactivated before the exact comparison.
    by_hand.run(1, {{0, program_change(0, soundtrack_program("pad")), {}, false}});
    by_hand.deactivate();
    by_hand.activate();
    const std::vector<Played> chord = {{0, note_on(0, 57, 100)}, {0, note_on(0, 60, 100)}, {0, note_on(0, 64, 100)}};
    const std::vector<float> a = play(from_preset, chord, 1.5, 44100), b = play(by_hand, chord, 1.5, 44100);
    EXPECT_GT(peak(a), 1e-3);
    EXPECT_EQ(compare(a, b).differing, 0u);
}

// A saved state whose programs are not the 16 bytes kept is reported; the bank still restores.
TEST(Lv2State, DamagedSavedProgramsAreReported) {
    const std::string dir = scratch("damaged_programs");
    HostWorld world;
    HostInstance saved(world, 48000);
    ASSERT_TRUE(saved.ok());
    saved.run(16, {{0, program_change(0, 2), {}, false}});
    LilvState* state = saved.save_state(dir);
    ASSERT_NE(state, nullptr);
    lilv_state_free(state);
    std::string text, error;
    ASSERT_TRUE(read_text_file(dir + "/state.ttl", text, error)) << error;
    const std::string sixteen = "AgAAAAAAAAAAAAAAAAAAAA==";  // program 2 on channel 1, 0 on the others
    const size_t at = text.find(sixteen);
    // Stops here if the programs are not in the file in this form: the replacement below would
    // have nothing to damage.
    ASSERT_NE(at, std::string::npos) << text;
    // Still well-formed text, so the file loads and only the length is wrong: it is the plugin
    // that has to notice.
    text.replace(at, sixteen.size(), "AgAA");  // three bytes
    ASSERT_TRUE(write_file_atomically(dir + "/state.ttl", text.data(), text.size(), error)) << error;

    LilvState* loaded = lilv_state_new_from_file(world.world, &world.urids.map_feature, nullptr, (dir + "/state.ttl").c_str());
    ASSERT_NE(loaded, nullptr);
    HostInstance restored(world, 48000);
    ASSERT_TRUE(restored.ok());
    restored.restore(loaded);
    lilv_state_free(loaded);
    EXPECT_NE(restored.log_text().find("the saved programs are damaged (3 bytes where 16 are kept)"), std::string::npos)
        << restored.log_text();
}

TEST(Lv2State, ABankThatDoesNotCompileLeavesTheSoundAsItWas) {
    const std::string dir = scratch("bad_bank");
    std::ofstream(dir + "/broken.song") << "patches nowhere\n";
    std::ofstream(dir + "/huge.bin").close();
    std::filesystem::resize_file(dir + "/huge.bin", bank_max_file_bytes + 1);  // sparse: refused by its size
    HostWorld world;
    // Four ways to fail: a song that does not compile, a file that does not exist, a directory
    // that holds no patches, and a file one byte over the size limit.
    for (const std::string& path : {dir + "/broken.song", dir + "/missing.bin", dir, dir + "/huge.bin"}) {
        SCOPED_TRACE(path);
        HostInstance host(world, 44100), untouched(world, 44100);
        // The Set only schedules the load. The worker tries it between blocks and
        // deliver_responses brings the outcome back, so the three calls keep this order.
        host.run(16, {HostEvent{0, {}, path, false}});
        host.run_worker();
        host.deliver_responses();
        // The Get asks for the current bank, so the empty path checked below is read after the
        // plugin had occasion to report one.
        host.run(16, {HostEvent{0, {}, {}, true}});
        // Two blocks of 16 here too: no reactivation follows, so both instances must have run the
        // same 32 frames before their outputs are compared exactly.
        untouched.run(16);
        untouched.run(16);
        EXPECT_EQ(host.reported_bank(), "") << "the built-in bank is still the one played";
        EXPECT_EQ(host.log_errors(), 1u);
        EXPECT_NE(host.log_text().find(path), std::string::npos) << host.log_text();
        const std::vector<Played> note = {{0, note_on(0, 45, 110)}};
        EXPECT_EQ(compare(play(host, note, 0.5, 44100), play(untouched, note, 0.5, 44100)).differing, 0u);
    }
}

}  // namespace
